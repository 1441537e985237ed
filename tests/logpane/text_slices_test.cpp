/*
 * Checks two functions that choose where UTF-16 text may be cut. NextSliceEnd takes a text, a
 * start and a budget and answers where the slice ends: a table pins down single cuts, and a loop
 * feeds each end back as the next start until a longer text is used up. CutReadPiece takes a piece
 * and the room left, and its answer is compared field by field with a second table.
 */
#include "text_slices.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace {

using logpane::CutReadPiece;
using logpane::NextSliceEnd;
using logpane::PieceCut;

struct SliceCase {
  const char* name;
  std::u16string_view text;
  std::size_t from;
  // A budget rather than a hard cap: a surrogate pair at a maximum of 1 still gives 2 units, and a
  // maximum of 0 gives 1.
  std::size_t maxUnits;
  // An index into `text`, not a length: from 3 with 8 units the reach is 11, and the last line
  // feed before it, at 10, makes the end 11.
  std::size_t end;
};

class NextSliceEndTest : public testing::TestWithParam<SliceCase> {};

TEST_P(NextSliceEndTest, CutsWhereNoCharacterOrLineBreakIsSplit) {
  const SliceCase& c = GetParam();
  EXPECT_EQ(NextSliceEnd(c.text, c.from, c.maxUnits), c.end);
}

// U+1F600 is the surrogate pair D83D DE00.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextSliceEndTest,
    testing::Values(SliceCase{"AfterTheLastLineFeedInReach", u"ab\ncd\nefgh", 0, 8, 6},
                    SliceCase{"AtTheReachWithoutALineFeed", u"abcdefgh", 0, 5, 5},
                    SliceCase{"FromAnOffset", u"ab\ncd\nefgh\nij", 3, 8, 11},
                    SliceCase{"TheRestWhenItFits", u"ab\ncd", 3, 8, 5},
                    SliceCase{"TheRestExactlyAtTheReach", u"abcd", 0, 4, 4},
                    SliceCase{"BackOffASurrogatePair", u"abc\xD83D\xDE00xy", 0, 4, 3},
                    SliceCase{"BackOffACarriageReturnLineFeed", u"abc\r\nxy", 0, 4, 3},
                    SliceCase{"AWholePairWhenTheReachIsOneUnit", u"\xD83D\xDE00xy", 0, 1, 2},
                    SliceCase{"OneUnitAtLeastWhenMaxIsZero", u"abc", 0, 0, 1}),
    [](const testing::TestParamInfo<SliceCase>& row) { return std::string(row.param.name); });

// Cut from the start to the end at several reaches, the slices join again into the whole text,
// none splits a pair or a CR LF, and each moves on.
TEST(NextSliceEndTest, SlicesJoinIntoTheWholeText) {
  std::u16string text;
  for (int line = 0; line < 40; ++line) {
    text += u"line \xD83D\xDE00 with \r\n";
    // One more x each round shifts the pairs and line breaks after it, so the same maximum meets
    // them at different offsets.
    text += std::u16string(static_cast<std::size_t>(line), u'x');
    text += u"\xD83D\xDE00\xD83D\xDE00\n";
  }
  for (std::size_t maxUnits : {1U, 2U, 3U, 7U, 16U, 61U, 1000U}) {
    std::u16string joined;
    std::size_t from = 0;
    while (from < text.size()) {
      const std::size_t end = NextSliceEnd(text, from, maxUnits);
      // Fatal, since a slice that does not move on would keep the loop running for ever.
      ASSERT_GT(end, from) << "max " << maxUnits;
      ASSERT_LE(end, text.size());
      const char16_t last = text[end - 1];
      EXPECT_FALSE(last >= 0xD800 && last <= 0xDBFF) << "max " << maxUnits << " at " << end;
      EXPECT_FALSE(last == u'\r' && end < text.size() && text[end] == u'\n')
          << "max " << maxUnits << " at " << end;
      joined += text.substr(from, end - from);
      from = end;
    }
    EXPECT_EQ(joined, text) << "max " << maxUnits;
  }
}

struct PieceCase {
  const char* name;
  std::u16string_view piece;
  std::size_t room;
  // Fields a row leaves out are compared too, at PieceCut's own defaults.
  PieceCut cut;
};

class CutReadPieceTest : public testing::TestWithParam<PieceCase> {};

TEST_P(CutReadPieceTest, TakesWhatGoesInNowHoldsBackACrAndStopsAtTheLimit) {
  const PieceCase& c = GetParam();
  const PieceCut cut = CutReadPiece(c.piece, c.room);
  // Does not count a CR that waits: `ab\r` with room for 10 takes 2.
  EXPECT_EQ(cut.take, c.cut.take);
  EXPECT_EQ(cut.holdLast, c.cut.holdLast);
  // Tells that the piece is longer than the room, not that it just fills it: `abc` with room for 3
  // leaves it unset, `abcdef` with room for 4 sets it.
  EXPECT_EQ(cut.atLimit, c.cut.atLimit);
}

// A piece as the pane hands it over: what came, after a CR held back from the piece before.
INSTANTIATE_TEST_SUITE_P(
    Cases, CutReadPieceTest,
    testing::Values(
        PieceCase{"AllWithinTheLimit", u"ab\r\ncd", 10, {.take = 6}},
        PieceCase{"ACrAtTheEndWaits", u"ab\r", 10, {.take = 2, .holdLast = true}},
        PieceCase{"AHeldCrFollowedByItsLf", u"\r\nab", 10, {.take = 4}},
        PieceCase{"AHeldCrFollowedByAnother", u"\r\r", 10, {.take = 1, .holdLast = true}},
        PieceCase{"ExactlyUpToTheLimit", u"abc", 3, {.take = 3}},
        PieceCase{"ACrExactlyAtTheLimitStillWaits", u"ab\r", 3, {.take = 2, .holdLast = true}},
        PieceCase{"PastTheLimit", u"abcdef", 4, {.take = 4, .atLimit = true}},
        PieceCase{"ALimitInsideASurrogatePairLeavesItOut",
                  u"ab\xD83D\xDE00z",
                  3,
                  {.take = 2, .atLimit = true}},
        PieceCase{
            "ALimitJustAfterAPairKeepsIt", u"ab\xD83D\xDE00z", 4, {.take = 4, .atLimit = true}},
        PieceCase{"ACrAtTheLimitGoesInWithoutItsLf", u"ab\r\nc", 3, {.take = 3, .atLimit = true}},
        PieceCase{"NoRoomLeft", u"abc", 0, {.take = 0, .atLimit = true}},
        PieceCase{"RoomForHalfAPairOnly", u"\xD83D\xDE00", 1, {.take = 0, .atLimit = true}}),
    [](const testing::TestParamInfo<PieceCase>& row) { return std::string(row.param.name); });

}  // namespace
