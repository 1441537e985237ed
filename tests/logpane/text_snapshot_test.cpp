#include "text_snapshot.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringView>
#include <cstddef>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

#include "piece_text.h"
#include "sliced_edit.h"

namespace {

using logpane::PieceText;
using logpane::SlicedEdit;
using logpane::TextSnapshot;

constexpr char16_t kLineBreak = u'\u2029';
constexpr char16_t kNoBreakSpace = u'\u00A0';

// Lines as the pane's text holds them: U+2029 after each, and a no-break space in each, which a
// snapshot's plain text gives as a line feed and a space.
std::u16string LogLines(int first, int count) {
  std::u16string lines;
  for (int line = first; line < first + count; ++line) {
    const std::string number = std::to_string(line);
    lines += u"line";
    lines += kNoBreakSpace;
    lines.append(number.begin(), number.end());
    lines += u" of the run, with some text after it";
    lines += kLineBreak;
  }
  return lines;
}

std::u16string AsPlain(std::u16string text) {
  for (char16_t& unit : text) {
    unit = unit == kLineBreak ? u'\n' : unit == kNoBreakSpace ? u' ' : unit;
  }
  return text;
}

std::u16string Units(const QString& text) {
  return std::u16string(QStringView(text).utf16(), static_cast<std::size_t>(text.size()));
}

// Texts of hundreds of thousands of units compared without printing them whole.
testing::AssertionResult SameText(std::u16string_view actual, std::u16string_view expected) {
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
    ++at;
  }
  if (at == actual.size() && at == expected.size()) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << actual.size() << " units where " << expected.size()
                                     << " were expected, the first difference at " << at;
}

struct SelectionCase {
  const char* name;
  std::size_t from;
  // Past the end means the end of the log as it was when the selection was copied.
  std::size_t to;
};

void PrintTo(const SelectionCase& c, std::ostream* out) {
  *out << c.name;
}

class TextSnapshotTest : public testing::TestWithParam<SelectionCase> {};

// A selection copied from a large log, which then grows by the program's lines and is edited
// inside the selection and before it: the snapshot still gives exactly what was selected, as
// pieces and as plain text whole or in chunks, and pasted at the end of the grown log it brings
// that and nothing more.
TEST_P(TextSnapshotTest, ALargeCopyKeepsItsTextAfterTheLogGrows) {
  const SelectionCase& c = GetParam();
  PieceText log;
  log.Append(LogLines(0, 15'000));
  const std::size_t to = std::min(c.to, log.size());
  const std::u16string selected = log.Mid(c.from, to - c.from);
  const TextSnapshot snapshot(log, static_cast<qsizetype>(c.from), static_cast<qsizetype>(to));

  log.Append(LogLines(15'000, 5'000));
  log.Replace(c.from + selected.size() / 2, 7, u"typed");
  log.Replace(0, 40, u"");
  const std::size_t grown = log.size();

  ASSERT_EQ(snapshot.Size(), static_cast<qsizetype>(selected.size()));
  const PieceText span = snapshot.Span();
  EXPECT_TRUE(SameText(span.Mid(0, span.size()), selected));
  const std::u16string plain = AsPlain(selected);
  EXPECT_TRUE(SameText(Units(snapshot.PlainText(0, snapshot.Size())), plain));
  EXPECT_TRUE(SameText(Units(snapshot.text()), plain));
  // As the selection is served to another program, a chunk at a time, the last one short.
  std::u16string chunks;
  for (qsizetype offset = 0; offset < snapshot.Size(); offset += 4000) {
    chunks += Units(snapshot.PlainText(offset, 4000));
  }
  EXPECT_TRUE(SameText(chunks, plain));

  // The span shares the snapshot's pieces but for a few at its two ends.
  std::set<const char16_t*> shared;
  snapshot.Text().ForEachPiece(0, snapshot.Text().size(),
                               [&](std::u16string_view piece) { shared.insert(piece.data()); });
  std::size_t copied = 0;
  span.ForEachPiece(0, span.size(),
                    [&](std::u16string_view piece) { copied += shared.count(piece.data()) == 0; });
  EXPECT_LE(copied, 4U);

  SlicedEdit paste;
  paste.Add({.position = static_cast<int>(grown), .remove = 0, .insert = {}, .pieces = span});
  while (!paste.Done()) {
    const SlicedEdit::Slice slice = paste.Next(PieceText::kPieceUnits, log);
    log.Replace(static_cast<std::size_t>(slice.position), static_cast<std::size_t>(slice.remove),
                Units(slice.insert));
    paste.Applied(slice, slice.position + static_cast<int>(slice.insert.size()));
  }
  EXPECT_TRUE(SameText(log.Mid(grown, log.size()), selected));
}

// The log is some 690,000 units when the selection is copied, 43 pieces.
INSTANTIATE_TEST_SUITE_P(
    Selections, TextSnapshotTest,
    testing::Values(SelectionCase{"AcrossManyPieces", 20'003, 600'017},
                    SelectionCase{"FromTheStart", 0, 500'000},
                    SelectionCase{"ToTheEndOfTheLog", 300'001, std::string::npos},
                    SelectionCase{"WithinOnePiece", 40'000, 40'500},
                    SelectionCase{"Nothing", 1'000, 1'000}),
    [](const testing::TestParamInfo<SelectionCase>& row) { return std::string(row.param.name); });

}  // namespace
