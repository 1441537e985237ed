#include "log_pane.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "log_layout.h"

namespace {

using logpane::LogLayout;
using logpane::LogPane;
using logpane::TextSnapshot;

// A paste of many slices: numbered lines, a line of surrogate pairs longer than a slice, and
// CR LF line ends, each of which a cut in the wrong place would garble.
QString LargeText() {
  QString text;
  for (int line = 0; line < 6000; ++line) {
    text += QStringLiteral("Error %1 from Tervox_QueueMulti.\n").arg(line);
    if (line == 3000) {
      for (int pair = 0; pair < LogPane::kSliceUnits; ++pair) {
        text += QStringLiteral("\U0001F600");
      }
      text += QStringLiteral("\r\n");
    }
  }
  return text;
}

// What the pane shows for a pasted text: a CR LF is one line break.
QString AsShown(QString text) {
  return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

class LogPaneTest : public testing::Test {
 protected:
  void SetUp() override {
    pane.resize(400, 200);
    pane.show();
    pane.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
  }

  // Runs the event loop until the paste under way has gone in.
  void WaitForPaste() {
    const QDeadlineTimer deadline(std::chrono::seconds{30});
    while (pane.EditsPending() && !deadline.hasExpired()) {
      QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_FALSE(pane.EditsPending());
  }

  void Paste(const QString& text) {
    QApplication::clipboard()->setText(text);
    pane.paste();
    WaitForPaste();
  }

  void MoveCursor(int position, int anchor = -1) {
    QTextCursor cursor = pane.textCursor();
    cursor.setPosition(anchor < 0 ? position : anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    pane.setTextCursor(cursor);
  }

  LogPane pane;
};

TEST_F(LogPaneTest, ALargePasteArrivesWholeInOrderAndUndoesInOneStep) {
  pane.setPlainText(QStringLiteral("first line\nlast line"));
  const QString before = pane.toPlainText();
  MoveCursor(static_cast<int>(before.indexOf(QStringLiteral("last"))));
  const QString large = LargeText();
  QApplication::clipboard()->setText(large);

  QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
  // It goes in slice by slice; keys typed meanwhile wait and follow it, where the cursor is.
  ASSERT_TRUE(pane.EditsPending());
  EXPECT_LT(pane.toPlainText().size(), before.size() + large.size() / 2);
  QTest::keyClicks(&pane, QStringLiteral("ok "));
  WaitForPaste();

  const QString pasted =
      QStringLiteral("first line\n") + AsShown(large) + QStringLiteral("last line");
  EXPECT_EQ(pane.toPlainText(),
            QStringLiteral("first line\n") + AsShown(large) + QStringLiteral("ok last line"));

  pane.Undo();  // the typing
  EXPECT_EQ(pane.toPlainText(), pasted);
  pane.Undo();  // the whole paste, slice by slice
  EXPECT_TRUE(pane.EditsPending());
  WaitForPaste();
  EXPECT_EQ(pane.toPlainText(), before);
  pane.Redo();
  WaitForPaste();
  EXPECT_EQ(pane.toPlainText(), pasted);
}

TEST_F(LogPaneTest, APasteOverASelectionReplacesItAndUndoesInOneStep) {
  pane.setPlainText(QStringLiteral("keep\nreplace me\nkeep too"));
  const QString before = pane.toPlainText();
  MoveCursor(static_cast<int>(before.indexOf(QStringLiteral("\nkeep too"))),
             static_cast<int>(before.indexOf(QStringLiteral("replace"))));
  const QString large = LargeText();

  Paste(large);

  EXPECT_EQ(pane.toPlainText(),
            QStringLiteral("keep\n") + AsShown(large) + QStringLiteral("\nkeep too"));
  pane.Undo();
  WaitForPaste();
  EXPECT_EQ(pane.toPlainText(), before);
}

// Keys that take a large selection away, or type over it: the selection goes slice by slice,
// and one undo puts back exactly what was there, one redo takes it again.
TEST_F(LogPaneTest, ALargeSelectionIsRemovedInSlicesAndUndoneInOneStep) {
  struct Case {
    const char* name;
    QKeyCombination key;
    QString after;  // what replaces the selection
    bool cuts;
  };
  const QString middle = AsShown(LargeText()) + QStringLiteral("\u00a0\u2028 odd spaces");
  const QString untouched = QStringLiteral("untouched");
  const Case cases[] = {
      {"Delete", Qt::Key_Delete, {}, false},
      {"Backspace", Qt::Key_Backspace, {}, false},
      {"Cut", QKeyCombination(Qt::ControlModifier, Qt::Key_X), {}, true},
      {"typing over it", Qt::Key_Q, QStringLiteral("q"), false},
      {"Enter over it", Qt::Key_Return, QStringLiteral("\n"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pane.setPlainText(QStringLiteral("head\n"));
    pane.moveCursor(QTextCursor::End);
    pane.insertPlainText(middle);
    pane.insertPlainText(QStringLiteral("\ntail"));
    const QString before = pane.toPlainText();
    const QString raw = pane.document()->toRawText();
    MoveCursor(static_cast<int>(5 + middle.size()), 5);
    QApplication::clipboard()->setText(untouched);

    QTest::keyClick(&pane, c.key.key(), c.key.keyboardModifiers());
    EXPECT_TRUE(pane.EditsPending());
    WaitForPaste();
    const QString removed = QStringLiteral("head\n") + c.after + QStringLiteral("\ntail");
    EXPECT_EQ(pane.toPlainText(), removed);
    EXPECT_EQ(QApplication::clipboard()->text(), c.cuts ? before.mid(5, middle.size()) : untouched);

    pane.Undo();
    EXPECT_TRUE(pane.EditsPending());
    WaitForPaste();
    // Exactly: the no-break space and the line separator come back as themselves.
    EXPECT_EQ(pane.document()->toRawText(), raw);
    EXPECT_EQ(pane.toPlainText(), before);
    pane.Redo();
    WaitForPaste();
    EXPECT_EQ(pane.toPlainText(), removed);
  }
}

TEST_F(LogPaneTest, TypingInARowIsOneStepUntilTheLineEnds) {
  QTest::keyClicks(&pane, QStringLiteral("first words"));
  QTest::keyClick(&pane, Qt::Key_Return);
  QTest::keyClicks(&pane, QStringLiteral("second"));
  QTest::keyClick(&pane, Qt::Key_Backspace);
  QTest::keyClick(&pane, Qt::Key_Backspace);
  EXPECT_EQ(pane.toPlainText(), QStringLiteral("first words\nseco"));

  const QString steps[] = {QStringLiteral("first words\nsecond"), QStringLiteral("first words\n"),
                           QStringLiteral("first words"), QString()};
  for (const QString& expected : steps) {
    ASSERT_TRUE(pane.CanUndo());
    QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(pane.toPlainText(), expected);
  }
  EXPECT_FALSE(pane.CanUndo());
  QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(pane.toPlainText(), QStringLiteral("first words"));
  // A new change drops what could have been redone.
  QTest::keyClicks(&pane, QStringLiteral("!"));
  EXPECT_FALSE(pane.CanRedo());
}

// A key that only moves the cursor ends the typing before it, as a click does: the undo after it
// takes back only what was typed or deleted since.
TEST_F(LogPaneTest, ACursorKeyEndsTheTypingBeforeIt) {
  struct Case {
    const char* name;
    std::function<void(LogPane&)> keys;
    const char* undone;
  };
  const auto type = [](const char* keys) {
    return [keys](LogPane& typed) { QTest::keyClicks(&typed, QString::fromLatin1(keys)); };
  };
  const auto press = [](Qt::Key key) {
    return [key](LogPane& typed) { QTest::keyClick(&typed, key); };
  };
  const auto keys = [](std::vector<std::function<void(LogPane&)>> all) {
    return [all = std::move(all)](LogPane& typed) {
      for (const auto& key : all) {
        key(typed);
      }
    };
  };
  const std::vector<Case> cases = {
      {"typing after Left and Right",
       keys({type("ab"), press(Qt::Key_Left), press(Qt::Key_Right), type("c")}), "ab"},
      {"a Backspace after Right",
       keys({type("ab"), press(Qt::Key_Return), type("cd"), press(Qt::Key_Left),
             press(Qt::Key_Left), press(Qt::Key_Backspace), press(Qt::Key_Right),
             press(Qt::Key_Backspace)}),
       "abcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogPane typed;
    c.keys(typed);
    QTest::keyClick(&typed, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(typed.toPlainText().toStdString(), c.undone);
  }
}

// The program's lines are no edit of the user's: no undo takes them back, whenever they came.
TEST_F(LogPaneTest, UndoNeverTakesBackTheProgramsLines) {
  const QString line = QStringLiteral("Error 19 using diOnly.");
  pane.AppendLine(line);
  pane.AppendLine(line);
  QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(pane.toPlainText(), line + u'\n' + line);
  EXPECT_FALSE(pane.CanUndo());

  // Typed text before, between and after lines comes and goes by itself.
  QTest::keyClick(&pane, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(&pane, QStringLiteral(" mine"));
  pane.AppendLine(QStringLiteral("Error 5 from Tervox_Stop."));
  const QString withLines =
      line + u'\n' + line + QStringLiteral(" mine\nError 5 from Tervox_Stop.");
  EXPECT_EQ(pane.toPlainText(), withLines);
  QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(pane.toPlainText(),
            line + u'\n' + line + QStringLiteral("\nError 5 from Tervox_Stop."));
  QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(pane.toPlainText(), withLines);
}

// A line that arrives while a large edit goes in waits for it, and for every key, click and
// paste that came before the line; it then goes in whole, on a line of its own, at the end.
TEST_F(LogPaneTest, ALineArrivingDuringALargeEditFollowsItAndWhatCameBefore) {
  const QString line = QStringLiteral("Error 5 from Tervox_Stop.");
  const QString head = QStringLiteral("head\n");
  QString big;
  while (big.size() < 40000) {
    big += QStringLiteral("0123456789 pasted line\n");
  }
  struct Case {
    const char* name;
    std::function<void()> start;  // leaves the pane busy
    QString before;               // what is typed while busy, before the line comes
    QString after;                // what is typed while busy, after the line
    QString expected;
  };
  const auto selectFrom5 = [&] {
    pane.setPlainText(head + big);
    MoveCursor(static_cast<int>(pane.document()->characterCount() - 1), 5);
  };
  const Case cases[] = {
      {"a key typed over a selection reaching the end",
       [&] {
         selectFrom5();
         QTest::keyClick(&pane, Qt::Key_Q);
       },
       {},
       {},
       head + QStringLiteral("q\n") + line},
      {"Delete, then a key after the line",
       [&] {
         selectFrom5();
         QTest::keyClick(&pane, Qt::Key_Delete);
       },
       {},
       QStringLiteral("x"),
       head + QStringLiteral("x\n") + line},
      {"Cut, then a key after the line",
       [&] {
         selectFrom5();
         QTest::keyClick(&pane, Qt::Key_X, Qt::ControlModifier);
       },
       {},
       QStringLiteral("x"),
       head + QStringLiteral("x\n") + line},
      {"a paste over the selection",
       [&] {
         selectFrom5();
         QApplication::clipboard()->setText(QStringLiteral("abc"));
         QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
       },
       {},
       QStringLiteral("x"),
       head + QStringLiteral("abcx\n") + line},
      {"a paste at the end, keys typed during it",
       [&] {
         pane.setPlainText(head);
         pane.moveCursor(QTextCursor::End);
         QApplication::clipboard()->setText(big + QStringLiteral("last"));
         QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
       },
       QStringLiteral("ok"),
       {},
       head + big + QStringLiteral("lastok\n") + line},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.start();
    ASSERT_TRUE(pane.EditsPending());
    QTest::keyClicks(&pane, c.before);
    pane.AppendLine(line);
    QTest::keyClicks(&pane, c.after);
    WaitForPaste();
    EXPECT_EQ(pane.toPlainText(), c.expected);
  }
}

// What came while an edit went in goes in after it, in order, over many turns of the loop, which
// the program's own timers (the board's top-up among them) get between them.
TEST_F(LogPaneTest, WhatWaitedForAnEditGoesInOverManyTurnsInOrder) {
  constexpr int kWaiting = 1000;
  const QString line = QStringLiteral("Waiting line %1.");
  QString lines;
  for (int number = 0; number < kWaiting; ++number) {
    lines += u'\n' + line.arg(number);
  }
  struct Case {
    const char* name;
    std::function<void(int)> come;
    // How many of what came have gone in, as the log's last line shows it.
    std::function<int()> in;
    QString after;  // what follows the paste
  };
  const Case cases[] = {
      {"lines", [&](int number) { pane.AppendLine(line.arg(number)); },
       [&] {
         const QString last = pane.document()->lastBlock().text();
         return last.startsWith(line.left(8)) ? last.mid(13).chopped(1).toInt() + 1 : 0;
       },
       lines},
      {"keys", [&](int /*number*/) { QTest::keyClick(&pane, Qt::Key_A); },
       [&] { return static_cast<int>(pane.document()->lastBlock().text().count(u'a')); },
       QString(kWaiting, u'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pane.setPlainText(QString());
    QApplication::clipboard()->setText(LargeText());
    QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(pane.EditsPending());
    for (int number = 0; number < kWaiting; ++number) {
      c.come(number);
    }
    QTimer probe;
    probe.setInterval(0);
    bool partly = false;
    QObject::connect(&probe, &QTimer::timeout, &probe, [&] {
      const int in = c.in();
      partly = partly || (in > 0 && in < kWaiting);
    });
    probe.start();
    WaitForPaste();
    EXPECT_TRUE(partly);
    EXPECT_EQ(pane.toPlainText(), AsShown(LargeText()) + c.after);
  }
}

// Select All and Delete typed during a paste take what was there then, never a line that came
// after the keys.
TEST_F(LogPaneTest, KeysTypedDuringAPasteNeverReachALineThatCameLater) {
  const QString line = QStringLiteral("Error 7 from Tervox_QueueMulti.");
  QApplication::clipboard()->setText(LargeText());
  QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(pane.EditsPending());
  QTest::keyClick(&pane, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&pane, Qt::Key_Delete);
  pane.AppendLine(line);
  WaitForPaste();
  EXPECT_EQ(pane.document()->lastBlock().text(), line);
  EXPECT_EQ(pane.toPlainText().trimmed(), line);
}

// The log holds exactly one slice, and a paste over all of it takes two turns: the line that
// comes between them goes after the pasted text, not onto it.
TEST_F(LogPaneTest, ALineBetweenTheTurnsOfAPasteOverAllOfTheLogStaysOnItsOwnLine) {
  pane.setPlainText(QString(LogPane::kSliceUnits, u'x'));
  pane.selectAll();
  QApplication::clipboard()->setText(QStringLiteral("abc"));
  QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(pane.EditsPending());
  pane.AppendLine(QStringLiteral("Error 5 from Tervox_Stop."));
  WaitForPaste();
  EXPECT_EQ(pane.toPlainText(), QStringLiteral("abc\nError 5 from Tervox_Stop."));
}

// A line that comes during a large undo waits for it; the history stays in step with the text.
TEST_F(LogPaneTest, ALineArrivingDuringALargeUndoLeavesTheHistoryExact) {
  const QString first = QStringLiteral("Error 1 from Tervox_Start.");
  const QString second = QStringLiteral("Error 2 from Tervox_Stop.");
  pane.AppendLine(first);
  QTest::keyClick(&pane, Qt::Key_Home, Qt::ControlModifier);
  QString large;
  while (large.size() < 20000) {
    large += QStringLiteral("pasted line\n");
  }
  Paste(large);
  QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
  ASSERT_TRUE(pane.EditsPending());
  pane.AppendLine(second);
  WaitForPaste();
  EXPECT_EQ(pane.toPlainText(), first + u'\n' + second);
  // Nothing of the user's is left to undo; a redo brings the paste back before the lines.
  QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
  WaitForPaste();
  EXPECT_EQ(pane.toPlainText(), first + u'\n' + second);
  EXPECT_FALSE(pane.CanUndo());
  pane.Redo();
  WaitForPaste();
  EXPECT_EQ(pane.toPlainText(), large + first + u'\n' + second);
  // The cursor is where the paste ended, as after the paste itself.
  EXPECT_EQ(pane.textCursor().position(), large.size());
}

// A line that goes into a log the user emptied goes on the second line, so that an undo puts the
// user's text back before it, not onto it.
TEST_F(LogPaneTest, ALineInALogTheUserEmptiedStaysOnItsOwnLineThroughUndo) {
  QTest::keyClicks(&pane, QStringLiteral("note"));
  pane.selectAll();
  QTest::keyClick(&pane, Qt::Key_Delete);
  pane.AppendLine(QStringLiteral("Error 5 from Tervox_Stop."));
  pane.Undo();
  EXPECT_EQ(pane.toPlainText(), QStringLiteral("note\nError 5 from Tervox_Stop."));
  pane.Redo();
  EXPECT_EQ(pane.document()->lastBlock().text(), QStringLiteral("Error 5 from Tervox_Stop."));
}

// Keys that come while a paste goes in wait in order; the first of them then types over a large
// selection, and still goes in before the ones after it.
TEST_F(LogPaneTest, KeysWaitingBehindAPasteKeepTheirOrderWhenOneTypesOverALargeSelection) {
  QApplication::clipboard()->setText(QString(LogPane::kSliceUnits + 4, u'x'));
  QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(pane.EditsPending());
  QTest::keyClick(&pane, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(&pane, QStringLiteral("b c"));
  WaitForPaste();
  EXPECT_EQ(pane.toPlainText(), QStringLiteral("b c"));
}

// A copy pasted back over the selection it came from changes nothing, and is no step of undo.
TEST_F(LogPaneTest, ACopyPastedOverItselfIsNoStep) {
  pane.AppendLine(QStringLiteral("Error 5 from Tervox_Stop."));
  MoveCursor(10, 2);
  pane.copy();
  QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(pane.toPlainText(), QStringLiteral("Error 5 from Tervox_Stop."));
  EXPECT_FALSE(pane.CanUndo());
}

// The same paste after Backspace: the Backspace that follows it is a step of its own.
TEST_F(LogPaneTest, ACopyPastedOverItselfEndsTheBackspacesBeforeIt) {
  QTest::keyClicks(&pane, QStringLiteral("abc"));
  QTest::keyClick(&pane, Qt::Key_Backspace);
  QTest::keyClick(&pane, Qt::Key_Home, Qt::ShiftModifier);
  QTest::keyClick(&pane, Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(&pane, Qt::Key_Backspace);
  ASSERT_EQ(pane.toPlainText(), QStringLiteral("a"));
  QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(pane.toPlainText(), QStringLiteral("ab"));
}

// Enter is a step that undo takes back exactly, also in an empty line within the log; Enter over
// a selected line break gives back what it took, which is no step, but drops what could be redone.
TEST_F(LogPaneTest, EnterIsAStepOfItsOwnWhereverItIsPressed) {
  QTest::keyClicks(&pane, QStringLiteral("a"));
  QTest::keyClick(&pane, Qt::Key_Return);
  QTest::keyClick(&pane, Qt::Key_Return);
  QTest::keyClicks(&pane, QStringLiteral("b"));
  MoveCursor(2);
  QTest::keyClick(&pane, Qt::Key_Return);
  EXPECT_EQ(pane.toPlainText(), QStringLiteral("a\n\n\nb"));
  pane.Undo();
  EXPECT_EQ(pane.toPlainText(), QStringLiteral("a\n\nb"));
  EXPECT_EQ(pane.textCursor().position(), 2);

  MoveCursor(2, 1);
  QTest::keyClick(&pane, Qt::Key_Return);
  EXPECT_EQ(pane.toPlainText(), QStringLiteral("a\n\nb"));
  EXPECT_FALSE(pane.CanRedo());
  pane.Undo();
  EXPECT_EQ(pane.toPlainText(), QStringLiteral("a\n\n"));
}

// A click during a large paste waits, as keys do: the key typed before it goes where the paste
// ends, the key after it where the click put the cursor.
TEST_F(LogPaneTest, AClickDuringAPasteAppliesAfterTheKeysBeforeIt) {
  pane.setPlainText(QStringLiteral("head\n"));
  pane.moveCursor(QTextCursor::End);
  QApplication::clipboard()->setText(LargeText());
  QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(pane.EditsPending());
  QTest::keyClick(&pane, Qt::Key_X);
  QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, QPoint(2, 2));
  QTest::keyClick(&pane, Qt::Key_Y);
  WaitForPaste();
  const QString text = pane.toPlainText();
  EXPECT_TRUE(text.endsWith(u'x'));
  EXPECT_EQ(text.count(u'y'), 1);
  EXPECT_LT(text.indexOf(u'y'), text.size() - 2);
}

// A click or a drag during a large paste lands on the text it was made over, though by the time it
// applies the view has followed the paste far below.
TEST_F(LogPaneTest, AClickOrADragDuringAPasteLandsOnTheTextItWasMadeOver) {
  const QPoint from(30, 20);
  const QPoint to(60, 50);
  for (const bool drag : {false, true}) {
    SCOPED_TRACE(drag ? "a drag" : "a click");
    pane.setPlainText(QStringLiteral("head\n"));
    pane.moveCursor(QTextCursor::End);
    QApplication::clipboard()->setText(LargeText());
    QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(pane.EditsPending());
    const int anchor = pane.cursorForPosition(from).position();
    const int position = pane.cursorForPosition(drag ? to : from).position();
    ASSERT_TRUE(!drag || anchor != position);
    QTest::mousePress(pane.viewport(), Qt::LeftButton, {}, from);
    if (drag) {
      QTest::mouseMove(pane.viewport(), to);
    }
    QTest::mouseRelease(pane.viewport(), Qt::LeftButton, {}, drag ? to : from);
    WaitForPaste();
    EXPECT_EQ(pane.textCursor().anchor(), anchor);
    EXPECT_EQ(pane.textCursor().position(), position);
  }
}

// Input-method text committed over a large selection replaces it in slices, as a typed key does,
// in one step of undo.
TEST_F(LogPaneTest, InputMethodTextOverALargeSelectionGoesInSlices) {
  pane.setPlainText(QStringLiteral("head\n") + QString(3 * LogPane::kSliceUnits, u'x'));
  const QString before = pane.toPlainText();
  MoveCursor(static_cast<int>(before.size()), 5);
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("\u00e9t\u00e9"));
  QApplication::sendEvent(&pane, &commit);
  EXPECT_TRUE(pane.EditsPending());
  WaitForPaste();
  EXPECT_EQ(pane.toPlainText(), QStringLiteral("head\n\u00e9t\u00e9"));
  pane.Undo();
  WaitForPaste();
  EXPECT_EQ(pane.toPlainText(), before);
}

// The context menu's undo and redo are the pane's own.
TEST_F(LogPaneTest, TheContextMenuUndoesAndRedoes) {
  QTest::keyClicks(&pane, QStringLiteral("typed"));
  // Opens the menu and takes the action by its name, then shuts the menu.
  const auto useMenu = [&](const char* name, bool trigger) {
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(10, 10),
                            pane.viewport()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(pane.viewport(), &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    EXPECT_NE(menu, nullptr);
    if (menu == nullptr) {
      return false;
    }
    auto* action = menu->findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(action, nullptr) << name;
    const bool enabled = action != nullptr && action->isEnabled();
    if (enabled && trigger) {
      action->trigger();
    }
    menu->close();
    return enabled;
  };
  EXPECT_FALSE(useMenu("edit-redo", false));
  EXPECT_TRUE(useMenu("edit-undo", true));
  EXPECT_EQ(pane.toPlainText(), QString());
  EXPECT_FALSE(useMenu("edit-undo", false));
  EXPECT_TRUE(useMenu("edit-redo", true));
  EXPECT_EQ(pane.toPlainText(), QStringLiteral("typed"));
}

TEST_F(LogPaneTest, SelectAllThenCopyGivesExactlyTheText) {
  Paste(LargeText());
  // The text also changed by typing, by text with a no-break space and a line separator (which
  // plain text gives as a space and a line feed), by a line appended as the log appends, by a
  // deletion and by undo, each of which the copy has to follow.
  pane.moveCursor(QTextCursor::End);
  QTest::keyClicks(&pane, QStringLiteral("typed at the end"));
  pane.insertPlainText(QStringLiteral("\t\u00e9\u00a0\u2028"));
  pane.AppendLine(QStringLiteral("Error 5 from Tervox_Stop."));
  MoveCursor(100, 40);
  QTest::keyClick(&pane, Qt::Key_Delete);
  MoveCursor(0);
  QTest::keyClicks(&pane, QStringLiteral("at the start "));
  pane.Undo();

  pane.selectAll();
  pane.copy();
  EXPECT_EQ(QApplication::clipboard()->text(), pane.toPlainText());

  // Part of a line to part of another.
  MoveCursor(250, 17);
  pane.copy();
  EXPECT_EQ(QApplication::clipboard()->text(), pane.toPlainText().mid(17, 250 - 17));
}

TEST_F(LogPaneTest, ACopyKeepsTheTextAsItWasWhenCopied) {
  Paste(LargeText());
  const QString copied = pane.toPlainText();
  pane.selectAll();
  pane.cut();
  EXPECT_TRUE(pane.toPlainText().isEmpty());
  EXPECT_EQ(QApplication::clipboard()->text(), copied);
  pane.paste();
  WaitForPaste();
  EXPECT_EQ(pane.toPlainText(), copied);
}

// The pane's own copy is known as such, and its pieces and span read what was copied, as its
// text does, after typing inside the span.
TEST_F(LogPaneTest, APasteCanReadThePanesOwnCopyInPieces) {
  Paste(LargeText());
  const QString text = pane.toPlainText();
  const int from = 17;
  const auto to = static_cast<int>(text.size() - 40);
  MoveCursor(to, from);
  pane.copy();
  MoveCursor(from + 100);
  QTest::keyClicks(&pane, QStringLiteral("typed"));

  const QString copied = text.mid(from, to - from);
  EXPECT_EQ(QApplication::clipboard()->text(), copied);
  const TextSnapshot* snapshot = TextSnapshot::Of(QApplication::clipboard()->mimeData());
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(snapshot->From(), from);
  EXPECT_EQ(snapshot->To(), to);
  const std::u16string pieces =
      snapshot->Text().Mid(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
  // The pieces hold the document's own line breaks.
  EXPECT_EQ(QStringView(pieces).toString().replace(QChar::ParagraphSeparator, u'\n'), copied);

  // A paste of it reads the pieces, and brings what was copied.
  const QString typed = pane.toPlainText();
  pane.moveCursor(QTextCursor::End);
  QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(pane.EditsPending());
  WaitForPaste();
  EXPECT_EQ(pane.toPlainText(), typed + copied);

  QMimeData other;
  other.setText(copied);
  EXPECT_EQ(TextSnapshot::Of(&other), nullptr);
}

// The horizontal scroll bar spans the widest line and no more.
void ExpectScrollRangeAt(LogPane& pane, int width) {
  pane.resize(width, 200);
  QApplication::processEvents();
  qreal widest = 0;
  for (QTextBlock block = pane.document()->begin(); block.isValid(); block = block.next()) {
    ASSERT_GT(block.layout()->lineCount(), 0);
    widest = std::max(widest, block.layout()->lineAt(0).naturalTextWidth());
  }
  const int span = static_cast<int>(widest + 2 * pane.document()->documentMargin());
  const QScrollBar& bar = *pane.horizontalScrollBar();
  EXPECT_EQ(bar.maximum(), std::max(0, span - pane.viewport()->width())) << "width " << width;
  EXPECT_EQ(bar.pageStep(), pane.viewport()->width()) << "width " << width;
}

TEST_F(LogPaneTest, TheScrollRangeIsRightAfterResizingNarrowerAndWider) {
  pane.insertPlainText(QStringLiteral("short\n") + QString(300, u'W') + QStringLiteral("\nshort"));
  for (const int width : {400, 150, 5000, 300, 4000, 700}) {
    ExpectScrollRangeAt(pane, width);
  }
}

// Also when every line is narrower than the pane was when it was made.
TEST_F(LogPaneTest, TheScrollRangeOfShortLinesIsRightAfterResizingNarrower) {
  LogPane fresh;
  fresh.insertPlainText(QStringLiteral("ab\ncd"));
  fresh.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
  for (const int width : {300, 100, 12, 900}) {
    ExpectScrollRangeAt(fresh, width);
  }
}

// Runs the event loop until the pane's layout has found its widest line again.
void WaitForWidestLine(const LogPane& pane) {
  const auto& layout = *qobject_cast<const LogLayout*>(pane.document()->documentLayout());
  const QDeadlineTimer deadline(std::chrono::seconds{30});
  while ((layout.Measuring() || pane.EditsPending()) && !deadline.hasExpired()) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  ASSERT_FALSE(layout.Measuring());
}

// The widest line made narrower, taken away, put back by undo: the scroll bar spans the widest
// line there is each time, once the layout has looked for it.
TEST_F(LogPaneTest, TheScrollRangeFollowsTheWidestLineAsItShrinksGoesAndComesBack) {
  pane.insertPlainText(QStringLiteral("short\n") + QString(300, u'W') + u'\n' + QString(200, u'M') +
                       QStringLiteral("\nshort"));
  ExpectScrollRangeAt(pane, 400);

  MoveCursor(6 + 300);
  for (int key = 0; key < 150; ++key) {
    QTest::keyClick(&pane, Qt::Key_Backspace);
  }
  WaitForWidestLine(pane);
  ExpectScrollRangeAt(pane, 400);

  MoveCursor(6 + 150 + 1, 6 + 150 + 1 + 200 + 1);
  QTest::keyClick(&pane, Qt::Key_Delete);
  WaitForWidestLine(pane);
  ExpectScrollRangeAt(pane, 400);

  pane.Undo();
  WaitForWidestLine(pane);
  ExpectScrollRangeAt(pane, 400);
}

// Also when the widest line is split in two out of view, where only the second half is laid out
// again at once.
TEST_F(LogPaneTest, TheWidestLineSplitOutOfViewNoLongerSpansTheScrollBar) {
  QString text = QString(300, u'W');
  for (int line = 0; line < 200; ++line) {
    text += QStringLiteral("\nshort");
  }
  pane.insertPlainText(text);
  pane.moveCursor(QTextCursor::Start);
  QApplication::processEvents();
  pane.moveCursor(QTextCursor::End);
  QApplication::processEvents();

  QTextCursor split(pane.document());
  split.setPosition(150);
  split.insertText(QStringLiteral("\n"));
  WaitForWidestLine(pane);
  const QTextLayout& secondHalf = *pane.document()->findBlockByNumber(1).layout();
  ASSERT_EQ(secondHalf.lineCount(), 1);
  const int span = static_cast<int>(secondHalf.lineAt(0).naturalTextWidth() +
                                    2 * pane.document()->documentMargin());
  EXPECT_EQ(pane.horizontalScrollBar()->maximum(), span - pane.viewport()->width());
}

// A large paste of lines of many widths, undone slice by slice while the widest lines go first:
// the scroll bar ends at the widest line left.
TEST_F(LogPaneTest, TheScrollRangeIsTheWidestLineLeftAfterALargeUndo) {
  pane.insertPlainText(QString(120, u'x') + QStringLiteral("\nlast"));
  MoveCursor(120);
  QString text;
  for (int line = 0; line < 4000; ++line) {
    text += u'\n' + QString(line % 97 + line / 40, u'W');
  }
  Paste(text);
  pane.moveCursor(QTextCursor::End);
  ASSERT_GT(pane.horizontalScrollBar()->maximum(), 0);
  pane.Undo();
  WaitForWidestLine(pane);
  ExpectScrollRangeAt(pane, 400);
}

// More lines than are read in one turn: the widest goes, and while the search for the next reads
// the first turn's lines, the second widest, which it has just read, goes too. The scroll bar
// ends at the widest line that remains, not at one that went meanwhile.
TEST_F(LogPaneTest, AnEditDuringTheSearchForTheWidestLineLeavesTheWidestThatRemains) {
  QString text;
  for (int line = 0; line < 3 * LogLayout::kLinesPerTurn; ++line) {
    const int width = line == 100 ? 300 : line == 200 ? 250 : line == 9000 ? 150 : 10;
    text += QString(width, u'W') + u'\n';
  }
  pane.setPlainText(text);
  // Every line laid out, so that each has its width.
  QAbstractTextDocumentLayout& layout = *pane.document()->documentLayout();
  for (QTextBlock block = pane.document()->begin(); block.isValid(); block = block.next()) {
    static_cast<void>(layout.blockBoundingRect(block));
  }
  const auto& logLayout = *qobject_cast<const LogLayout*>(&layout);
  const auto removeLine = [&](int number) {
    QTextCursor line(pane.document()->findBlockByNumber(number));
    line.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    line.removeSelectedText();
  };
  const qreal third = layout.blockBoundingRect(pane.document()->findBlockByNumber(9000)).width();
  removeLine(100);
  ASSERT_TRUE(logLayout.Measuring());
  // One turn of the search: the first lines read, the second widest among them.
  QApplication::processEvents();
  ASSERT_TRUE(logLayout.Measuring());
  removeLine(199);
  WaitForWidestLine(pane);
  EXPECT_EQ(layout.documentSize().width(), std::ceil(third * 64) / 64);
}

// Typed at the end of a line far wider than the pane, the text goes in whole and in order and
// the cursor stays in view.
TEST_F(LogPaneTest, TheCursorStaysInViewAsALongLineIsTypedAtItsEnd) {
  const QString line = QStringLiteral("0123456789").repeated(10'000);
  Paste(QStringLiteral("first\n") + line);
  QTest::keyClick(&pane, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(&pane, QStringLiteral("typed"));
  EXPECT_EQ(pane.toPlainText(), QStringLiteral("first\n") + line + QStringLiteral("typed"));
  EXPECT_GT(pane.horizontalScrollBar()->value(), 0);
  EXPECT_TRUE(pane.viewport()->rect().contains(pane.cursorRect()));
  QTest::keyClick(&pane, Qt::Key_Home);
  EXPECT_EQ(pane.horizontalScrollBar()->value(), 0);
  EXPECT_TRUE(pane.viewport()->rect().contains(pane.cursorRect()));
}

// The cursor stands where Qt's own text edit puts it, in lines of either direction and in one
// with no letters at all, after an edit turns a line around, and after moving between lines.
TEST_F(LogPaneTest, TheCursorStandsWhereQtPutsItInLinesOfEitherDirection) {
  QPlainTextEdit plain;
  plain.setFont(pane.font());
  plain.setLineWrapMode(QPlainTextEdit::NoWrap);
  plain.resize(pane.size());
  plain.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
  const QString text = QStringLiteral(
      "left to right 12\n\u05E9\u05DC\u05D5\u05DD 12\n12 34, 56\n12 \u05E9\u05DC\n\nend");
  pane.setPlainText(text);
  plain.setPlainText(text);
  const auto expectAlike = [&](const char* when) {
    for (int position = 0; position < pane.document()->characterCount(); ++position) {
      MoveCursor(position);
      QTextCursor cursor = plain.textCursor();
      cursor.setPosition(position);
      plain.setTextCursor(cursor);
      EXPECT_EQ(pane.cursorRect(), plain.cursorRect()) << when << ", at " << position;
    }
  };
  expectAlike("as set");
  // A Hebrew letter typed before the numbers makes that line right to left.
  for (QPlainTextEdit* edit : {static_cast<QPlainTextEdit*>(&pane), &plain}) {
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(static_cast<int>(text.indexOf(QStringLiteral("12 34"))));
    edit->setTextCursor(cursor);
    QKeyEvent aleph(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\u05D0"));
    QApplication::sendEvent(edit, &aleph);
  }
  ASSERT_EQ(pane.toPlainText(), plain.toPlainText());
  expectAlike("after the edit");
}

}  // namespace
