#include "piece_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using logpane::PieceText;

// Small pieces, so that a few dozen units cross several of them.
constexpr std::size_t kSmall = 8;

std::u16string Letters(std::size_t n, char16_t first = u'a') {
  std::u16string text;
  for (std::size_t i = 0; i < n; ++i) {
    text += static_cast<char16_t>(first + i % 26);
  }
  return text;
}

std::vector<std::u16string_view> Pieces(const PieceText& text) {
  std::vector<std::u16string_view> pieces;
  text.ForEachPiece(0, text.size(), [&](std::u16string_view piece) { pieces.push_back(piece); });
  return pieces;
}

// The text reads as the model, and its pieces are none empty, none too long, and no two
// neighbours short enough to be one.
void ExpectText(const PieceText& text, const std::u16string& model, std::size_t pieceUnits) {
  ASSERT_EQ(text.size(), model.size());
  ASSERT_EQ(text.Mid(0, text.size()), model);
  const std::vector<std::u16string_view> pieces = Pieces(text);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    ASSERT_GT(pieces[i].size(), 0U) << "piece " << i;
    ASSERT_LE(pieces[i].size(), pieceUnits) << "piece " << i;
    if (i > 0) {
      ASSERT_GT(pieces[i - 1].size() + pieces[i].size(), pieceUnits)
          << "pieces " << i - 1 << ", " << i;
    }
  }
}

// The model's own replace, with positions clamped as PieceText clamps them.
void ReplaceModel(std::u16string& model, std::size_t pos, std::size_t removed,
                  std::u16string_view added) {
  pos = std::min(pos, model.size());
  model.replace(pos, std::min(removed, model.size() - pos), added);
}

struct ReplaceCase {
  const char* name;
  std::size_t pos;
  std::size_t removed;
  std::u16string added;
};

void PrintTo(const ReplaceCase& c, std::ostream* out) {
  *out << c.name;
}

class PieceTextReplaceTest : public testing::TestWithParam<ReplaceCase> {};

// On 32 units in pieces of 4, 8, 8, 8 and 4: [0,4) [4,12) [12,20) [20,28) [28,32).
TEST_P(PieceTextReplaceTest, ReadsAsThePlainString) {
  const ReplaceCase& c = GetParam();
  PieceText text(kSmall);
  std::u16string model = Letters(40);
  text.Append(model);
  text.Replace(0, 4, u"");
  text.Replace(32, 4, u"");
  model = model.substr(4, 32);
  ASSERT_EQ(Pieces(text).size(), 5U);
  ExpectText(text, model, kSmall);

  text.Replace(c.pos, c.removed, c.added);
  ReplaceModel(model, c.pos, c.removed, c.added);
  ExpectText(text, model, kSmall);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PieceTextReplaceTest,
    testing::Values(
        ReplaceCase{"InsertAtTheStart", 0, 0, u"XY"},
        ReplaceCase{"InsertInsideAPiece", 7, 0, u"XY"},
        ReplaceCase{"InsertWherePiecesMeet", 12, 0, u"XYZ"},
        ReplaceCase{"AppendAtTheEnd", 32, 0, u"XYZ"}, ReplaceCase{"RemoveInsideAPiece", 5, 3, u""},
        ReplaceCase{"RemoveAcrossWherePiecesMeet", 10, 5, u""},
        ReplaceCase{"ReplaceAcrossWherePiecesMeet", 10, 5, u"Q"},
        ReplaceCase{"RemoveAWholePiece", 12, 8, u""},
        ReplaceCase{"RemoveWholePiecesSoThatShortNeighboursMeet", 4, 24, u""},
        ReplaceCase{"RemoveAllButOneUnitOfEachEnd", 1, 30, u""},
        ReplaceCase{"RemoveTheFirstPiece", 0, 4, u""}, ReplaceCase{"RemoveTheLastUnit", 31, 1, u""},
        ReplaceCase{"ReplaceManyPiecesByMore", 5, 20, Letters(50, u'A')},
        ReplaceCase{"InsertFarMoreThanAPiece", 20, 0, Letters(100, u'A')},
        ReplaceCase{"ReplaceEverything", 0, 32, u"new"}, ReplaceCase{"ShrinkToEmpty", 0, 32, u""},
        ReplaceCase{"RemovedClampedToTheEnd", 30, 10, u"Z"},
        ReplaceCase{"PositionPastTheEndIsTheEnd", 45, 3, u"Z"},
        ReplaceCase{"NothingRemovedNorAdded", 20, 0, u""}),
    [](const testing::TestParamInfo<ReplaceCase>& row) { return std::string(row.param.name); });

// A log grows line by line, and by typing a unit at a time, far beyond one piece of the real size.
TEST(PieceTextTest, GrowsByManyAppendsInFullPieces) {
  PieceText text;
  std::u16string model;
  for (int line = 0; line < 3000; ++line) {
    const std::u16string added = Letters(static_cast<std::size_t>(40 + line % 31)) + u'\n';
    text.Append(added);
    model += added;
  }
  for (int unit = 0; unit < 20'000; ++unit) {
    text.Append(u"x");
    model += u'x';
  }
  ExpectText(text, model, PieceText::kPieceUnits);
  // Full enough: the neighbours' rule keeps them above half a piece on average.
  EXPECT_LE(Pieces(text).size(), 2 * model.size() / PieceText::kPieceUnits + 1);
}

TEST(PieceTextTest, ReadsAnyRangeInSlices) {
  PieceText text(kSmall);
  const std::u16string model = Letters(60);
  text.Append(model);
  for (std::size_t pos = 0; pos <= 62; ++pos) {
    for (const std::size_t n : {0U, 1U, 7U, 8U, 9U, 25U, 100U}) {
      const std::u16string expected = model.substr(std::min(pos, model.size()), n);
      EXPECT_EQ(text.Mid(pos, n), expected) << pos << " + " << n;
      std::u16string joined;
      text.ForEachPiece(pos, n, [&](std::u16string_view piece) {
        EXPECT_FALSE(piece.empty());
        EXPECT_LE(piece.size(), kSmall);
        joined += piece;
      });
      EXPECT_EQ(joined, expected) << pos << " + " << n;
    }
  }
}

// A copy shares every piece, keeps reading the text as it was while the original changes, and
// its own changes leave the original alone; a change copies only the pieces it touches.
TEST(PieceTextTest, ACopySharesThePiecesAndKeepsItsText) {
  PieceText original;
  const std::u16string before = Letters(10 * PieceText::kPieceUnits);
  original.Append(before);
  const PieceText copy = original;
  const std::vector<std::u16string_view> shared = Pieces(original);
  ASSERT_EQ(shared.size(), 10U);
  const std::vector<std::u16string_view> copied = Pieces(copy);
  for (std::size_t i = 0; i < shared.size(); ++i) {
    EXPECT_EQ(copied[i].data(), shared[i].data()) << "piece " << i;
  }

  std::u16string model = before;
  const std::size_t middle = 5 * PieceText::kPieceUnits + 17;
  // Overtyped, so that the piece keeps its length rather than being cut in two.
  original.Replace(middle, 5, u"typed");
  ReplaceModel(model, middle, 5, u"typed");
  ExpectText(original, model, PieceText::kPieceUnits);
  const std::vector<std::u16string_view> after = Pieces(original);
  ASSERT_EQ(after.size(), shared.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].data() == shared[i].data(), i != 5) << "piece " << i;
  }
  EXPECT_EQ(copy.Mid(0, copy.size()), before);

  original.Append(u"at the end");
  original.Replace(0, 1, u"at the start");
  EXPECT_EQ(copy.Mid(0, copy.size()), before);
  original.Replace(0, original.size(), u"");
  EXPECT_TRUE(original.empty());
  EXPECT_EQ(copy.Mid(0, copy.size()), before);

  PieceText second = copy;
  second.Replace(3, 4, u"changed");
  EXPECT_EQ(copy.Mid(0, copy.size()), before);
}

// A copy and its original each appended to read their own text: what one appends never shows
// in the other, whether the last piece they share has room for it, is full, or follows others.
TEST(PieceTextTest, ACopyAndItsOriginalEachAppendedToReadTheirOwnText) {
  for (const std::size_t units : {std::size_t{5}, kSmall, 3 * kSmall + 3}) {
    SCOPED_TRACE(units);
    PieceText original(kSmall);
    original.Append(Letters(units));
    PieceText copy = original;
    std::u16string originalModel = Letters(units);
    std::u16string copyModel = originalModel;
    // A unit at a time into the room left, then on into new pieces.
    for (int round = 0; round < 2 * static_cast<int>(kSmall); ++round) {
      original.Append(u"o");
      originalModel += u'o';
      copy.Append(u"cc");
      copyModel += u"cc";
      ASSERT_NO_FATAL_FAILURE(ExpectText(original, originalModel, kSmall)) << "round " << round;
      ASSERT_NO_FATAL_FAILURE(ExpectText(copy, copyModel, kSmall)) << "round " << round;
    }
  }
}

// Thousands of random changes against the plain string, with copies taken along the way that
// must keep reading what they held.
TEST(PieceTextTest, RandomChangesReadAsThePlainString) {
  std::mt19937 random(20261215);
  auto upTo = [&random](std::size_t most) {
    return std::uniform_int_distribution<std::size_t>(0, most)(random);
  };
  PieceText text(kSmall);
  std::u16string model;
  std::vector<std::pair<PieceText, std::u16string>> copies;
  for (int step = 0; step < 5000; ++step) {
    std::size_t pos = upTo(model.size() + 2);
    // Short removals mostly, a long one now and then, more of them once the text is long.
    std::size_t removed = upTo(model.size() > 300 ? 40 : 12);
    if (upTo(50) == 0) {
      removed = upTo(model.size());
    }
    const std::u16string added = Letters(upTo(10) == 0 ? upTo(5 * kSmall) : upTo(12),
                                         static_cast<char16_t>(u'A' + step % 26));
    if (upTo(8) == 0) {
      pos = model.size();
    } else if (upTo(8) == 0 && !model.empty()) {
      // Whole pieces, exactly.
      std::vector<std::size_t> starts;
      std::size_t start = 0;
      text.ForEachPiece(0, text.size(), [&](std::u16string_view piece) {
        starts.push_back(start);
        start += piece.size();
      });
      starts.push_back(start);
      const std::size_t first = upTo(starts.size() - 2);
      pos = starts[first];
      removed = starts[first + 1 + upTo(std::min<std::size_t>(3, starts.size() - 2 - first))] - pos;
    }
    text.Replace(pos, removed, added);
    ReplaceModel(model, pos, removed, added);
    ASSERT_NO_FATAL_FAILURE(ExpectText(text, model, kSmall)) << "step " << step;

    const std::size_t from = upTo(model.size());
    const std::size_t n = upTo(3 * kSmall);
    ASSERT_EQ(text.Mid(from, n), model.substr(from, n)) << "step " << step;
    if (step % 250 == 0) {
      copies.emplace_back(text, model);
    }
  }
  for (const auto& [copy, held] : copies) {
    ExpectText(copy, held, kSmall);
  }
}

}  // namespace
