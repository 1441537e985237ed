#include "log_pane.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <algorithm>
#include <chrono>
#include <string>

namespace {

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
    while (pane.Pasting() && !deadline.hasExpired()) {
      QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_FALSE(pane.Pasting());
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

  pane.paste();
  // It goes in slice by slice; keys typed meanwhile wait and follow it, where the cursor is.
  ASSERT_TRUE(pane.Pasting());
  EXPECT_LT(pane.toPlainText().size(), before.size() + large.size() / 2);
  QTest::keyClicks(&pane, QStringLiteral("ok "));
  WaitForPaste();

  const QString pasted =
      QStringLiteral("first line\n") + AsShown(large) + QStringLiteral("last line");
  EXPECT_EQ(pane.toPlainText(),
            QStringLiteral("first line\n") + AsShown(large) + QStringLiteral("ok last line"));

  pane.undo();  // the typing
  EXPECT_EQ(pane.toPlainText(), pasted);
  pane.undo();  // the whole paste at once
  EXPECT_EQ(pane.toPlainText(), before);
  pane.redo();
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
  pane.undo();
  EXPECT_EQ(pane.toPlainText(), before);
}

TEST_F(LogPaneTest, SelectAllThenCopyGivesExactlyTheText) {
  Paste(LargeText());
  // The text also changed by typing, by text with a no-break space and a line separator (which
  // plain text gives as a space and a line feed), by a line appended as the log appends, by a
  // deletion and by undo, each of which the copy has to follow.
  pane.moveCursor(QTextCursor::End);
  QTest::keyClicks(&pane, QStringLiteral("typed at the end"));
  pane.insertPlainText(QStringLiteral("\t\u00e9\u00a0\u2028"));
  pane.appendPlainText(QStringLiteral("Error 5 from Tervox_Stop."));
  MoveCursor(100, 40);
  QTest::keyClick(&pane, Qt::Key_Delete);
  MoveCursor(0);
  QTest::keyClicks(&pane, QStringLiteral("at the start "));
  pane.undo();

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
  const TextSnapshot* snapshot = LogPane::OwnSnapshot(QApplication::clipboard()->mimeData());
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(snapshot->From(), from);
  EXPECT_EQ(snapshot->To(), to);
  const std::u16string pieces =
      snapshot->Text().Mid(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
  EXPECT_EQ(QStringView(pieces), copied);

  QMimeData other;
  other.setText(copied);
  EXPECT_EQ(LogPane::OwnSnapshot(&other), nullptr);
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

}  // namespace
