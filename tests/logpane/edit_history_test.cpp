#include "edit_history.h"

#include <gtest/gtest.h>

#include <QChar>
#include <QString>
#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// QString in failure messages as text rather than bytes, its line breaks as `|` as in the rows.
void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << QString(text).replace(QChar::ParagraphSeparator, u'|').toStdString() << '"';
}

// Beside the type, where GoogleTest looks for it.
namespace logpane {
void PrintTo(const TextChange& change, std::ostream* out) {
  *out << "at " << change.position << " \"" << change.removed.toStdString() << "\" gave way to \""
       << change.added.toStdString() << '"';
}
}  // namespace logpane

namespace {

using logpane::EditHistory;
using logpane::EditStep;
using logpane::Replacement;
using logpane::TextChange;

using namespace Qt::StringLiterals;

// The document with `|` for its line breaks (U+2029, as the pane's document holds them).
QString Lines(QString text) {
  return text.replace(u'|', QChar::ParagraphSeparator);
}

// The pane's document as a plain string with the history beside it. Each change goes into the
// string and is recorded as the pane records what its document reports: a key's with `typing`,
// the slices of a paste, cut or drop in a group, a program's line not at all. Undo and Redo apply
// the history's replacements to the string.
class Document {
 public:
  explicit Document(QString text) : text_(std::move(text)) {}

  [[nodiscard]] const QString& Text() const { return text_; }
  [[nodiscard]] EditHistory& History() { return history_; }

  // Keys typed one after another from `position`.
  void Type(int position, const QString& keys) {
    for (const QChar key : keys) {
      Change(position++, 0, key, true);
    }
  }
  void TypeOver(int from, int to, QChar key) { Change(from, to - from, key, true); }
  void Enter(int position) { Change(position, 0, QChar(QChar::ParagraphSeparator), true); }
  // `times` Backspaces with the cursor at `position`.
  void Backspace(int position, int times) {
    for (int i = 0; i < times; ++i) {
      Change(--position, 1, {}, true);
    }
  }
  void Delete(int position, int times) {
    for (int i = 0; i < times; ++i) {
      Change(position, 1, {}, true);
    }
  }
  // [from, to) gives way to `text`, removed and then put in `slice` units at a time, as the
  // sliced edit does it.
  void Paste(int from, int to, const QString& text, int slice = 1000) {
    history_.BeginGroup();
    for (int left = to - from; left > 0; left -= slice) {
      Change(from, std::min(left, slice), {}, false);
    }
    for (int at = 0; at < text.size(); at += slice) {
      Change(from + at, 0, text.mid(at, slice), false);
    }
    history_.EndGroup();
  }
  void Cut(int from, int to, int slice = 1000) { Paste(from, to, {}, slice); }
  // [from, to) dragged to `at`, a position in the text once it is gone.
  void Drop(int from, int to, int at) {
    const QString moved = text_.mid(from, to - from);
    history_.BeginGroup();
    Change(from, to - from, {}, false);
    Change(at, 0, moved, false);
    history_.EndGroup();
  }
  // A key typed over a large selection: the selection goes in slices, and the key joins it.
  void TypeOverLarge(int from, int to, QChar key, int slice) {
    Cut(from, to, slice);
    history_.JoinNext(true);
    Change(from, 0, key, true);
    history_.JoinNext(false);
  }
  void MoveCursor() { history_.EndTyping(); }
  // A line of the program's own at the end of the log.
  void AppendLine(const QString& line) {
    history_.EndTyping();
    text_ += QChar::ParagraphSeparator + line;
  }

  // One undo or redo; where it leaves the cursor, or nothing when there was none to do.
  std::optional<int> Undo() {
    std::optional<EditStep> step = history_.TakeUndo();
    if (!step.has_value()) {
      return std::nullopt;
    }
    const int cursor = Apply(EditHistory::UndoOf(*step));
    history_.Undone(std::move(*step));
    return cursor;
  }
  std::optional<int> Redo() {
    std::optional<EditStep> step = history_.TakeRedo();
    if (!step.has_value()) {
      return std::nullopt;
    }
    const int cursor = Apply(EditHistory::RedoOf(*step));
    history_.Redone(std::move(*step));
    return cursor;
  }

 private:
  void Change(int position, int removed, const QString& added, bool typing) {
    TextChange change{.position = position,
                      .removed = text_.mid(position, removed),
                      .added = added,
                      .removedTimes = {}};
    text_.replace(position, removed, added);
    history_.Record(std::move(change), typing);
  }
  int Apply(const std::vector<Replacement>& replacements) {
    for (const Replacement& replacement : replacements) {
      text_.replace(replacement.position, replacement.remove, replacement.insert);
    }
    return EditHistory::CursorAfter(replacements);
  }

  QString text_;
  EditHistory history_;
};

struct Rule {
  const char* name;
  QString start;
  std::function<void(Document&)> edit;
  QString edited;
  // After one undo, and where it and the redo after it leave the cursor.
  QString undone;
  int undoCursor;
  int redoCursor;
  // Undo steps in all, and the text once every one is undone (the start, when the program
  // appended nothing).
  int steps;
  std::optional<QString> bottom = std::nullopt;
};

void PrintTo(const Rule& rule, std::ostream* out) {
  *out << rule.name;
}

class EditHistoryRuleTest : public testing::TestWithParam<Rule> {};

TEST_P(EditHistoryRuleTest, OneUndoAndOneRedo) {
  const Rule& rule = GetParam();
  Document document(Lines(rule.start));
  rule.edit(document);
  ASSERT_EQ(document.Text(), Lines(rule.edited));

  EXPECT_EQ(document.Undo(), rule.undoCursor);
  EXPECT_EQ(document.Text(), Lines(rule.undone));
  EXPECT_EQ(document.Redo(), rule.redoCursor);
  EXPECT_EQ(document.Text(), Lines(rule.edited));

  // Back to the bottom and forward again, one step at a time.
  int undone = 0;
  while (document.Undo().has_value()) {
    ++undone;
  }
  EXPECT_EQ(undone, rule.steps);
  EXPECT_EQ(document.Text(), Lines(rule.bottom.value_or(rule.start)));
  int redone = 0;
  while (document.Redo().has_value()) {
    ++redone;
  }
  EXPECT_EQ(redone, rule.steps);
  EXPECT_EQ(document.Text(), Lines(rule.edited));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, EditHistoryRuleTest,
    testing::Values(
        Rule{.name = "TypingInARowIsOneStep",
             .start = u"log"_s,
             .edit = [](Document& d) { d.Type(3, u"abc"_s); },
             .edited = u"logabc"_s,
             .undone = u"log"_s,
             .undoCursor = 3,
             .redoCursor = 6,
             .steps = 1},
        Rule{.name = "TypingAtAnotherPlaceIsAStepOfItsOwn",
             .start = u"log"_s,
             .edit =
                 [](Document& d) {
                   d.Type(3, u"ab"_s);
                   d.Type(0, u"cd"_s);
                 },
             .edited = u"cdlogab"_s,
             .undone = u"logab"_s,
             .undoCursor = 0,
             .redoCursor = 2,
             .steps = 2},
        Rule{.name = "ACursorMoveEndsTyping",
             .start = u"log"_s,
             .edit =
                 [](Document& d) {
                   d.Type(3, u"ab"_s);
                   d.MoveCursor();
                   d.Type(5, u"cd"_s);
                 },
             .edited = u"logabcd"_s,
             .undone = u"logab"_s,
             .undoCursor = 5,
             .redoCursor = 7,
             .steps = 2},
        Rule{.name = "BackspacesInARowAreOneStep",
             .start = u"abcdef"_s,
             .edit = [](Document& d) { d.Backspace(6, 3); },
             .edited = u"abc"_s,
             .undone = u"abcdef"_s,
             .undoCursor = 6,
             .redoCursor = 3,
             .steps = 1},
        Rule{.name = "DeletesInARowAreOneStep",
             .start = u"abcdef"_s,
             .edit = [](Document& d) { d.Delete(1, 3); },
             .edited = u"aef"_s,
             .undone = u"abcdef"_s,
             .undoCursor = 4,
             .redoCursor = 1,
             .steps = 1},
        Rule{.name = "BackspacesAfterTypingAreAStepOfTheirOwn",
             .start = u"log"_s,
             .edit =
                 [](Document& d) {
                   d.Type(3, u"abc"_s);
                   d.Backspace(6, 2);
                 },
             .edited = u"loga"_s,
             .undone = u"logabc"_s,
             .undoCursor = 6,
             .redoCursor = 4,
             .steps = 2},
        Rule{.name = "TypingAfterBackspacesIsAStepOfItsOwn",
             .start = u"abcdef"_s,
             .edit =
                 [](Document& d) {
                   d.Backspace(6, 2);
                   d.Type(4, u"xy"_s);
                 },
             .edited = u"abcdxy"_s,
             .undone = u"abcd"_s,
             .undoCursor = 4,
             .redoCursor = 6,
             .steps = 2},
        // Typing before the key typed over the selection, and after it.
        Rule{.name = "AKeyTypedOverASelectionIsAStepOfItsOwn",
             .start = u"abcdef"_s,
             .edit =
                 [](Document& d) {
                   d.Type(0, u"q"_s);
                   d.TypeOver(1, 4, u'x');
                   d.Type(2, u"y"_s);
                 },
             .edited = u"qxydef"_s,
             .undone = u"qxdef"_s,
             .undoCursor = 2,
             .redoCursor = 3,
             .steps = 3},
        Rule{.name = "ALineBreakTypedIsAStepOfItsOwn",
             .start = u"log"_s,
             .edit =
                 [](Document& d) {
                   d.Type(3, u"ab"_s);
                   d.Enter(5);
                 },
             .edited = u"logab|"_s,
             .undone = u"logab"_s,
             .undoCursor = 5,
             .redoCursor = 6,
             .steps = 2},
        Rule{.name = "ALineBreakEndsTyping",
             .start = u"log"_s,
             .edit =
                 [](Document& d) {
                   d.Enter(3);
                   d.Type(4, u"cd"_s);
                 },
             .edited = u"log|cd"_s,
             .undone = u"log|"_s,
             .undoCursor = 4,
             .redoCursor = 6,
             .steps = 2},
        Rule{.name = "APasteIsAStepOfItsOwn",
             .start = u"log"_s,
             .edit =
                 [](Document& d) {
                   d.Type(3, u"ab"_s);
                   d.Paste(5, 5, u"XYZ"_s);
                 },
             .edited = u"logabXYZ"_s,
             .undone = u"logab"_s,
             .undoCursor = 5,
             .redoCursor = 8,
             .steps = 2},
        Rule{.name = "TypingAfterAPasteIsAStepOfItsOwn",
             .start = u"log"_s,
             .edit =
                 [](Document& d) {
                   d.Paste(3, 3, u"XYZ"_s);
                   d.Type(6, u"ab"_s);
                 },
             .edited = u"logXYZab"_s,
             .undone = u"logXYZ"_s,
             .undoCursor = 6,
             .redoCursor = 8,
             .steps = 2},
        Rule{.name = "APasteInSlicesOverASelectionIsOneStep",
             .start = u"abcdef"_s,
             .edit = [](Document& d) { d.Paste(1, 5, u"WXYZ"_s, 3); },
             .edited = u"aWXYZf"_s,
             .undone = u"abcdef"_s,
             .undoCursor = 5,
             .redoCursor = 5,
             .steps = 1},
        Rule{.name = "ACutIsAStepOfItsOwn",
             .start = u"log"_s,
             .edit =
                 [](Document& d) {
                   d.Type(3, u"ab"_s);
                   d.Cut(1, 4);
                 },
             .edited = u"lb"_s,
             .undone = u"logab"_s,
             .undoCursor = 4,
             .redoCursor = 1,
             .steps = 2},
        // Backspace, then a copy pasted back over the selection it came from: no step, but the
        // Backspace after it starts one of its own, as after any paste.
        Rule{.name = "ACopyPastedOverItselfEndsTheBackspacesBeforeIt",
             .start = u"log"_s,
             .edit =
                 [](Document& d) {
                   d.Type(3, u"abc"_s);
                   d.Backspace(6, 1);
                   d.MoveCursor();
                   d.Paste(3, 5, u"ab"_s);
                   d.Backspace(5, 1);
                 },
             .edited = u"loga"_s,
             .undone = u"logab"_s,
             .undoCursor = 5,
             .redoCursor = 4,
             .steps = 3},
        // Three slices at 2; the cursor goes after what the undo put back, not after its
        // first slice.
        Rule{.name = "ARemovalInSlicesIsUndoneWithTheCursorAfterIt",
             .start = u"0123456789"_s,
             .edit = [](Document& d) { d.Cut(2, 9, 3); },
             .edited = u"019"_s,
             .undone = u"0123456789"_s,
             .undoCursor = 9,
             .redoCursor = 2,
             .steps = 1},
        Rule{.name = "ADropIsOneStep",
             .start = u"abcdef"_s,
             .edit = [](Document& d) { d.Drop(1, 3, 4); },
             .edited = u"adefbc"_s,
             .undone = u"abcdef"_s,
             .undoCursor = 3,
             .redoCursor = 6,
             .steps = 1},
        Rule{.name = "AKeyTypedOverALargeSelectionJoinsItsRemoval",
             .start = u"abcdefgh"_s,
             .edit = [](Document& d) { d.TypeOverLarge(1, 7, u'x', 2); },
             .edited = u"axh"_s,
             .undone = u"abcdefgh"_s,
             .undoCursor = 7,
             .redoCursor = 2,
             .steps = 1},
        Rule{.name = "TypingAfterAJoinedKeyIsAStepOfItsOwn",
             .start = u"abcdefgh"_s,
             .edit =
                 [](Document& d) {
                   d.TypeOverLarge(1, 7, u'x', 2);
                   d.Type(2, u"y"_s);
                 },
             .edited = u"axyh"_s,
             .undone = u"axh"_s,
             .undoCursor = 2,
             .redoCursor = 3,
             .steps = 2},
        // Were the undone typing still there to redo, the redo after the last undo would find it.
        Rule{.name = "ANewChangeDropsWhatCouldBeRedone",
             .start = u"log"_s,
             .edit =
                 [](Document& d) {
                   d.Type(3, u"ab"_s);
                   ASSERT_TRUE(d.Undo().has_value());
                   d.Type(3, u"x"_s);
                 },
             .edited = u"logx"_s,
             .undone = u"log"_s,
             .undoCursor = 3,
             .redoCursor = 4,
             .steps = 1},
        Rule{.name = "AnUndoAndRedoEndTyping",
             .start = u"log"_s,
             .edit =
                 [](Document& d) {
                   d.Type(3, u"ab"_s);
                   ASSERT_TRUE(d.Undo().has_value());
                   ASSERT_TRUE(d.Redo().has_value());
                   d.Type(5, u"c"_s);
                 },
             .edited = u"logabc"_s,
             .undone = u"logab"_s,
             .undoCursor = 5,
             .redoCursor = 6,
             .steps = 2},
        // The undo leaves the typing before it as the last step, which the next key must not
        // join.
        Rule{.name = "AnUndoEndsTheTypingBeforeIt",
             .start = u"log"_s,
             .edit =
                 [](Document& d) {
                   d.Type(3, u"ab"_s);
                   d.Enter(5);
                   ASSERT_TRUE(d.Undo().has_value());
                   d.Type(5, u"c"_s);
                 },
             .edited = u"logabc"_s,
             .undone = u"logab"_s,
             .undoCursor = 5,
             .redoCursor = 6,
             .steps = 2},
        // The program's line is no step: undoing everything leaves it in place, below the
        // user's text.
        Rule{.name = "AnAppendedLineEndsTypingAndStays",
             .start = u"log"_s,
             .edit =
                 [](Document& d) {
                   d.Type(3, u"ab"_s);
                   d.AppendLine(u"next"_s);
                   d.Type(5, u"c"_s);
                 },
             .edited = u"logabc|next"_s,
             .undone = u"logab|next"_s,
             .undoCursor = 5,
             .redoCursor = 6,
             .steps = 2,
             .bottom = u"log|next"_s}),
    [](const testing::TestParamInfo<Rule>& row) { return std::string(row.param.name); });

// The slices of one edit that continue one another make one change, which an undo takes back in
// one replacement.
TEST(EditHistoryTest, SlicesThatContinueOneAnotherMergeIntoOneChange) {
  struct Case {
    const char* name;
    std::function<void(Document&)> edit;
    TextChange merged;
  };
  const std::vector<Case> cases = {
      {"removal in slices", [](Document& d) { d.Cut(2, 9, 3); }, {2, u"2345678"_s, {}, {}}},
      {"paste in slices over a selection",
       [](Document& d) { d.Paste(1, 5, u"WXYZ"_s, 3); },
       {1, u"1234"_s, u"WXYZ"_s, {}}},
      {"Backspaces", [](Document& d) { d.Backspace(6, 4); }, {2, u"2345"_s, {}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document document(u"0123456789"_s);
    c.edit(document);
    const std::optional<EditStep> step = document.History().TakeUndo();
    ASSERT_TRUE(step.has_value());
    ASSERT_EQ(step->changes.size(), 1U);
    EXPECT_EQ(step->changes.front(), c.merged);
    EXPECT_EQ(EditHistory::UndoOf(*step).size(), 1U);
  }
}

// A program line's own copy pasted over it: the text comes back, but the time its first character
// carried does not, so the change is a step, whose undo gives the time back; as one change, as a
// removal and an insertion in a group, and as a text past kChangeUnits that goes on in changes of
// its own.
TEST(EditHistoryTest, AChangeThatGivesBackTheTextButNotItsTimesIsAStep) {
  const std::vector<logpane::CarriedStamp> times = {{.offset = 0, .when = 1'800'000'000'000}};
  QString large;
  while (large.size() <= 2 * EditHistory::kChangeUnits) {
    large += u"Error 5 from Tervox_Stop."_s + QChar::ParagraphSeparator;
  }
  struct Case {
    const char* name;
    QString line;
    std::function<void(EditHistory&, const QString&)> paste;
  };
  const auto inGroup = [&](qsizetype slice) {
    return [&, slice](EditHistory& history, const QString& line) {
      history.BeginGroup();
      history.Record({.position = 0, .removed = line, .added = {}, .removedTimes = times}, false);
      for (qsizetype at = 0; at < line.size(); at += slice) {
        history.Record({.position = static_cast<int>(at),
                        .removed = {},
                        .added = line.mid(at, slice),
                        .removedTimes = {}},
                       false);
      }
      history.EndGroup();
    };
  };
  const std::vector<Case> cases = {
      {"one change", u"Error 5 from Tervox_Stop."_s,
       [&](EditHistory& history, const QString& line) {
         history.Record({.position = 0, .removed = line, .added = line, .removedTimes = times},
                        false);
       }},
      {"a removal and an insertion", u"Error 5 from Tervox_Stop."_s, inGroup(1000)},
      {"in changes of its own", large, inGroup(16 * 1024)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditHistory history;
    c.paste(history, c.line);
    std::optional<EditStep> step = history.TakeUndo();
    ASSERT_TRUE(step.has_value());
    const std::vector<Replacement> undo = EditHistory::UndoOf(*step);
    ASSERT_FALSE(undo.empty());
    EXPECT_TRUE(undo.back().insert == c.line);
    EXPECT_EQ(undo.back().insertTimes, times);
  }
}

// A paste of unknown size, read a slice at a time: its step's text goes on in changes of its own
// past EditHistory::kChangeUnits rather than being copied into ever more room, and one undo and
// one redo still take it back and bring it back exactly.
TEST(EditHistoryTest, APasteOfUnknownSizeNeverHasItsWholeTextCopied) {
  QString pasted;
  for (int line = 0; pasted.size() < 3 * EditHistory::kChangeUnits; ++line) {
    pasted += QString::number(line) + QChar::ParagraphSeparator;
  }
  Document document(u"log"_s);
  document.Paste(1, 2, pasted, 16 * 1024);
  const QString edited = document.Text();
  ASSERT_TRUE(edited == u"l"_s + pasted + u"g"_s);

  std::optional<EditStep> step = document.History().TakeUndo();
  ASSERT_TRUE(step.has_value());
  EXPECT_GT(step->changes.size(), 1U);
  QString added;
  for (const TextChange& change : step->changes) {
    EXPECT_LE(change.added.size(), 2 * EditHistory::kChangeUnits);
    added += change.added;
  }
  EXPECT_TRUE(added == pasted);
  // Back on its stack as it was, the step undoes and redoes as one.
  document.History().Redone(std::move(*step));
  ASSERT_TRUE(document.Undo().has_value());
  EXPECT_EQ(document.Text(), u"log"_s);
  EXPECT_FALSE(document.History().CanUndo());
  ASSERT_TRUE(document.Redo().has_value());
  EXPECT_TRUE(document.Text() == edited);

  // The same text pasted back over itself, its step in several changes, is still no step.
  Document same(pasted);
  same.Paste(0, static_cast<int>(pasted.size()), pasted, 16 * 1024);
  EXPECT_FALSE(same.History().CanUndo());
}

}  // namespace
