#include "sliced_edit.h"

#include <gtest/gtest.h>

#include <QChar>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "piece_text.h"

// QString in failure messages as text rather than bytes, its line breaks as `|`.
void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << QString(text).replace(QChar::ParagraphSeparator, u'|').toStdString() << '"';
}

namespace {

using logpane::PieceText;
using logpane::SlicedEdit;

using namespace Qt::StringLiterals;

// Small pieces, so that the text the edit reads crosses several of them.
constexpr std::size_t kSmall = 8;

std::u16string_view Utf16(const QString& text) {
  return {QStringView(text).utf16(), static_cast<std::size_t>(text.size())};
}

// `text` as QTextCursor::insertText puts it in a document: each CR LF, lone CR or LF one line
// break, U+2029.
QString AsInserted(QString text) {
  const QString lineBreak(QChar::ParagraphSeparator);
  return text.replace(u"\r\n"_s, lineBreak).replace(u'\r', lineBreak).replace(u'\n', lineBreak);
}

// The pane's document as a plain string, and the pieces that mirror it as the pane's own text
// does. Slices go in as the pane applies them.
class Document {
 public:
  explicit Document(const QString& text) : text_(text), pieces_(kSmall) {
    pieces_.Append(Utf16(text));
  }

  [[nodiscard]] const QString& Text() const { return text_; }

  // Applies slices of at most `budget` units until the edit is done. After each, the document
  // holds no half of a surrogate pair and the backlog is down by what the slice counted.
  void Run(SlicedEdit& edit, qsizetype budget) {
    while (!edit.Done()) {
      const qsizetype backlog = edit.Backlog();
      const SlicedEdit::Slice slice = edit.Next(budget, pieces_);
      ASSERT_GT(slice.units, 0);
      ASSERT_LE(slice.units, std::max<qsizetype>(budget, 2));
      edit.Applied(slice, Apply(slice));
      ASSERT_TRUE(text_.isValidUtf16()) << "after " << slice.units << " units at " << slice.position
                                        << ": " << testing::PrintToString(text_);
      ASSERT_EQ(edit.Backlog(), backlog - slice.units);
    }
    EXPECT_EQ(edit.Backlog(), 0);
  }

 private:
  // Where the slice's text ends in the document.
  int Apply(const SlicedEdit::Slice& slice) {
    const auto position = static_cast<std::size_t>(slice.position);
    if (slice.remove > 0) {
      text_.remove(slice.position, slice.remove);
      pieces_.Replace(position, static_cast<std::size_t>(slice.remove), {});
      return slice.position;
    }
    const QString inserted = AsInserted(slice.insert);
    text_.insert(slice.position, inserted);
    pieces_.Replace(position, 0, Utf16(inserted));
    return slice.position + static_cast<int>(inserted.size());
  }

  QString text_;
  PieceText pieces_;
};

PieceText Pieces(const QString& text) {
  PieceText pieces(kSmall);
  pieces.Append(Utf16(text));
  return pieces;
}

constexpr qsizetype kBudgets[] = {1, 2, 3, 4, 5, 7, 16, 1000};

struct ReplaceCase {
  const char* name;
  QString document;
  int position;
  qsizetype remove;
  QString insert;
};

void PrintTo(const ReplaceCase& c, std::ostream* out) {
  *out << c.name;
}

class SlicedEditReplaceTest : public testing::TestWithParam<ReplaceCase> {};

// At every budget, as a string or as pieces, the slices make the document the whole replacement
// makes at once: no CR LF cut into two line breaks, no pair cut in two.
TEST_P(SlicedEditReplaceTest, SlicesMakeWhatTheWholeReplacementMakes) {
  const ReplaceCase& c = GetParam();
  const QString expected = QString(c.document).replace(c.position, c.remove, AsInserted(c.insert));
  for (const bool fromPieces : {false, true}) {
    for (const qsizetype budget : kBudgets) {
      SCOPED_TRACE(testing::Message()
                   << (fromPieces ? "pieces" : "string") << ", budget " << budget);
      SlicedEdit edit;
      edit.Add({.position = c.position,
                .remove = c.remove,
                .insert = fromPieces ? QString() : c.insert,
                .pieces = fromPieces ? Pieces(c.insert) : PieceText()});
      EXPECT_EQ(edit.Backlog(), c.remove + c.insert.size());
      Document document(c.document);
      ASSERT_NO_FATAL_FAILURE(document.Run(edit, budget));
      EXPECT_EQ(document.Text(), expected);
      EXPECT_EQ(edit.End(), c.position + static_cast<int>(AsInserted(c.insert).size()));
    }
  }
}

// U+1F600 is the surrogate pair D83D DE00.
INSTANTIATE_TEST_SUITE_P(
    Cases, SlicedEditReplaceTest,
    testing::Values(
        ReplaceCase{"ACarriageReturnLineFeedAcrossTheBudget", u"log"_s, 3, 0,
                    u"abc\r\ndef\r\n\r\nxyz"_s},
        ReplaceCase{"OnlyCarriageReturnLineFeeds", u"log"_s, 0, 0, u"\r\n\r\n\r\n\r\n"_s},
        ReplaceCase{"LoneCarriageReturnsAndLineFeeds", u"log"_s, 1, 0, u"a\rb\nc\r\rd\n\ne\r"_s},
        ReplaceCase{"SurrogatePairs", u"log"_s, 3, 0,
                    u"a\xD83D\xDE00\xD83D\xDE00"
                    u"b\xD83D\xDE00\r\n\xD83D\xDE00"_s},
        ReplaceCase{"RemovalAcrossSurrogatePairs",
                    u"a\xD83D\xDE00"
                    u"b\xD83D\xDE00\xD83D\xDE00\xD83D\xDE00"
                    u"c"_s,
                    1,
                    9,
                    {}},
        ReplaceCase{"ASelectionReplaced",
                    u"0\xD83D\xDE00\xD83D\xDE00"
                    u"123456789"_s,
                    1, 7, u"x\r\ny\xD83D\xDE00z"_s},
        ReplaceCase{"IntoAnEmptyDocument", {}, 0, 0, u"one\r\ntwo\rthree\nfour"_s}),
    [](const testing::TestParamInfo<ReplaceCase>& row) { return std::string(row.param.name); });

// Each replacement at kAfterLast goes where the text of the one before it ended in the
// document, which a CR LF makes shorter than the text; the edits are added all at once, or each
// once the one before is done, as a paste from another program hands its pieces over.
TEST(SlicedEditTest, AfterLastFollowsTheDocumentsEndOfTheOneBefore) {
  const std::vector<SlicedEdit::Edit> edits = {
      {.position = 2, .remove = 3, .insert = u"ab\r\ncd"_s, .pieces = PieceText()},
      {.position = SlicedEdit::kAfterLast,
       .remove = 0,
       .insert = u"\r\nXY"_s,
       .pieces = PieceText()},
      {.position = SlicedEdit::kAfterLast, .remove = 1, .insert = {}, .pieces = PieceText()},
      {.position = SlicedEdit::kAfterLast, .remove = 0, .insert = {}, .pieces = Pieces(u"pq"_s)},
  };
  const QString expected =
      u"01ab"_s + QChar::ParagraphSeparator + u"cd"_s + QChar::ParagraphSeparator + u"XYpq6789"_s;
  for (const bool upFront : {true, false}) {
    for (const qsizetype budget : kBudgets) {
      SCOPED_TRACE(testing::Message()
                   << (upFront ? "up front" : "one by one") << ", budget " << budget);
      Document document(u"0123456789"_s);
      SlicedEdit edit;
      if (upFront) {
        for (const SlicedEdit::Edit& each : edits) {
          edit.Add(each);
        }
        EXPECT_EQ(edit.Backlog(), 3 + 6 + 4 + 1 + 2);
        ASSERT_NO_FATAL_FAILURE(document.Run(edit, budget));
      } else {
        for (const SlicedEdit::Edit& each : edits) {
          edit.Add(each);
          ASSERT_NO_FATAL_FAILURE(document.Run(edit, budget));
        }
      }
      EXPECT_EQ(document.Text(), expected);
      EXPECT_EQ(edit.End(), 12);
    }
  }
}

}  // namespace
