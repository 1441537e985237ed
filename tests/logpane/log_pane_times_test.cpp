// The times of the program's lines in the log pane: which line keeps a time through the user's
// edits (one rule a row), what the gutter shows, and the context menu that hides it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolTip>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "log_pane.h"

namespace {

using logpane::LogPane;
using namespace Qt::StringLiterals;

const QDateTime kFirst(QDate(2026, 12, 17), QTime(14, 3, 22, 481));

class LogPaneTimesTest : public testing::Test {
 public:
  void SetUp() override { Fresh(); }

  // A new pane, shown and active, its clock before kFirst.
  void Fresh() {
    now = kFirst.addSecs(-1);
    pane = std::make_unique<LogPane>();
    pane->SetClock([this] { return now; });
    pane->resize(400, 200);
    pane->show();
    pane->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pane.get()));
  }

  // Appends `line` one second after the last.
  void Line(const QString& line) {
    now = now.addSecs(1);
    pane->AppendLine(line);
  }

  void WaitForRest() {
    const QDeadlineTimer deadline(std::chrono::seconds{30});
    while (pane->EditsPending() && !deadline.hasExpired()) {
      QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_FALSE(pane->EditsPending());
  }

  // Each line's time counted in seconds from 1 for kFirst, 0 for none.
  std::vector<qint64> Times() {
    std::vector<qint64> times;
    for (int line = 0; line < pane->blockCount(); ++line) {
      const std::optional<qint64> when = pane->LineTime(line);
      times.push_back(when.has_value() ? 1 + (*when - kFirst.toMSecsSinceEpoch()) / 1000 : 0);
    }
    return times;
  }

  void Select(int anchor, int position) {
    QTextCursor cursor = pane->textCursor();
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    pane->setTextCursor(cursor);
  }

  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(pane.get(), key, modifiers);
  }

  // Opens the context menu and takes the action named `name`, then shuts the menu.
  void UseMenu(const char* name) {
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(10, 10),
                            pane->viewport()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(pane->viewport(), &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    auto* action = menu->findChild<QAction*>(QString::fromLatin1(name));
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
    menu->close();
  }

  QDateTime now;
  std::unique_ptr<LogPane> pane;
};

// Two program lines, "abc" at 1 s and "def" at 2 s ("abc|def", the break at 3), then the user's
// edit; the times each line shows after it, 0 for none.
TEST_F(LogPaneTimesTest, EachRuleOfWhichLineKeepsATime) {
  struct Case {
    const char* name;
    std::function<void(LogPaneTimesTest&)> edit;
    std::vector<qint64> times;
  };
  using T = LogPaneTimesTest;
  const std::vector<Case> cases = {
      {"no edit", [](T&) {}, {1, 2}},
      {"Enter inside a line leaves the time on its first part",
       [](T& t) {
         t.Select(1, 1);
         t.Key(Qt::Key_Return);
       },
       {1, 0, 2}},
      {"Enter at a line's start carries the time on with its text",
       [](T& t) {
         t.Select(4, 4);
         t.Key(Qt::Key_Return);
       },
       {1, 0, 2}},
      {"Enter at the log's start",
       [](T& t) {
         t.Select(0, 0);
         t.Key(Qt::Key_Return);
       },
       {0, 1, 2}},
      {"typing at a line's start keeps its time",
       [](T& t) {
         t.Select(4, 4);
         QTest::keyClicks(t.pane.get(), QStringLiteral("xy"));
       },
       {1, 2}},
      {"a join keeps the upper line's time",
       [](T& t) {
         t.Select(4, 4);
         t.Key(Qt::Key_Backspace);
       },
       {1}},
      {"a joined line's time shows again when split where it was joined",
       [](T& t) {
         t.Select(3, 3);
         t.Key(Qt::Key_Delete);
         t.Key(Qt::Key_Return);
       },
       {1, 2}},
      {"joined onto an empty line of the user's, a line keeps its time",
       [](T& t) {
         t.Select(4, 4);
         t.Key(Qt::Key_Return);
         t.Key(Qt::Key_Backspace);
       },
       {1, 2}},
      {"removing a line's first character removes its time",
       [](T& t) {
         t.Select(4, 4);
         t.Key(Qt::Key_Delete);
       },
       {1, 0}},
      {"a line deleted whole takes its time with it",
       [](T& t) {
         t.Select(0, 4);
         t.Key(Qt::Key_Delete);
       },
       {2}},
      {"undo brings a deleted line's time back",
       [](T& t) {
         t.Select(0, 4);
         t.Key(Qt::Key_Delete);
         t.Key(Qt::Key_Z, Qt::ControlModifier);
       },
       {1, 2}},
      {"redo removes it again",
       [](T& t) {
         t.Select(0, 4);
         t.Key(Qt::Key_Delete);
         t.Key(Qt::Key_Z, Qt::ControlModifier);
         t.Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
       },
       {2}},
      {"undo of Backspaces over two lines' starts",
       [](T& t) {
         t.Select(5, 5);
         for (int key = 0; key < 5; ++key) {
           t.Key(Qt::Key_Backspace);
         }
         t.Key(Qt::Key_Z, Qt::ControlModifier);
       },
       {1, 2}},
      {"Enter over a selection across lines, undone",
       [](T& t) {
         t.Select(2, 5);
         t.Key(Qt::Key_Return);
         t.Key(Qt::Key_Z, Qt::ControlModifier);
       },
       {1, 2}},
      {"a selection made backwards into a line, typed over and undone",
       [](T& t) {
         t.Select(3, 3);
         t.Key(Qt::Key_Return);
         t.Select(7, 4);
         t.Key(Qt::Key_Return);
         t.Key(Qt::Key_Z, Qt::ControlModifier);
       },
       {1, 0, 2}},
      {"the pane's own copy of a line pasted carries no time",
       [](T& t) {
         t.Select(0, 4);
         t.Key(Qt::Key_C, Qt::ControlModifier);
         t.Select(7, 7);
         t.Key(Qt::Key_Return);
         t.Key(Qt::Key_V, Qt::ControlModifier);
       },
       {1, 2, 0, 0}},
      {"the pane's own copy of the whole log pasted over it removes every time",
       [](T& t) {
         t.Key(Qt::Key_A, Qt::ControlModifier);
         t.Key(Qt::Key_C, Qt::ControlModifier);
         t.Key(Qt::Key_V, Qt::ControlModifier);
       },
       {0, 0}},
      {"an undo of that paste brings every time back",
       [](T& t) {
         t.Key(Qt::Key_A, Qt::ControlModifier);
         t.Key(Qt::Key_C, Qt::ControlModifier);
         t.Key(Qt::Key_V, Qt::ControlModifier);
         t.WaitForRest();
         t.Key(Qt::Key_Z, Qt::ControlModifier);
       },
       {1, 2}},
      {"Select All typed over",
       [](T& t) {
         t.Key(Qt::Key_A, Qt::ControlModifier);
         QTest::keyClicks(t.pane.get(), QStringLiteral("x"));
       },
       {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Line(QStringLiteral("abc"));
    Line(QStringLiteral("def"));
    c.edit(*this);
    WaitForRest();
    EXPECT_EQ(Times(), c.times);
  }
}

// The pasted text is the text it replaced, but without the time its first character carried: a
// step, which an undo takes back with the time and a redo makes again.
TEST_F(LogPaneTimesTest, AProgramLinesOwnCopyPastedOverItIsAStepThatGivesItsTimeBack) {
  const QString line = QStringLiteral("Error 5 from Tervox_Stop.");
  Line(line);
  Key(Qt::Key_A, Qt::ControlModifier);
  Key(Qt::Key_C, Qt::ControlModifier);
  Key(Qt::Key_V, Qt::ControlModifier);
  WaitForRest();
  EXPECT_EQ(pane->toPlainText(), line);
  EXPECT_EQ(Times(), std::vector<qint64>{0});
  ASSERT_TRUE(pane->CanUndo());
  Key(Qt::Key_Z, Qt::ControlModifier);
  WaitForRest();
  EXPECT_EQ(pane->toPlainText(), line);
  EXPECT_EQ(Times(), std::vector<qint64>{1});
  Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  WaitForRest();
  EXPECT_EQ(Times(), std::vector<qint64>{0});
}

// The time of day beside each timed line, and a rule above the first line of a new day: where the
// date changes from the timed line above, whatever lies between them.
TEST_F(LogPaneTimesTest, TheGutterShowsTheTimeOfDayAndMarksWhereTheDateChanges) {
  QTest::keyClicks(pane.get(), QStringLiteral("typed first"));
  Line(QStringLiteral("first"));
  Line(QStringLiteral("same day"));
  now = now.addDays(1);
  Line(QStringLiteral("next day"));
  Line(QStringLiteral("same day again"));
  const std::vector<QString> labels = {
      {}, u"14:03:22"_s, u"14:03:23"_s, u"14:03:24"_s, u"14:03:25"_s};
  for (int line = 0; line < 5; ++line) {
    SCOPED_TRACE(line);
    EXPECT_EQ(pane->TimeLabel(line), labels[static_cast<std::size_t>(line)]);
    EXPECT_EQ(pane->StartsDay(line), line == 3);
  }
  // With the day's last line gone and an empty line in its place, the next day still starts
  // below the line before.
  Select(12, 18);
  QTest::keyClick(pane.get(), Qt::Key_Delete);
  Select(20, 20);
  QTest::keyClick(pane.get(), Qt::Key_Return);
  EXPECT_EQ(pane->TimeLabel(1), u"14:03:23"_s);
  EXPECT_EQ(pane->TimeLabel(2), QString());
  EXPECT_TRUE(pane->StartsDay(3));
  EXPECT_FALSE(pane->StartsDay(1));
}

// Above the text, the dates of the timed lines in view: one, or the first and the last where the
// view holds more than one day; where none is in view, the date of the timed line above.
TEST_F(LogPaneTimesTest, TheDatesOfTheLinesInViewStandAboveThem) {
  auto* dates = pane->findChild<QLabel*>(u"log-dates"_s);
  ASSERT_NE(dates, nullptr);
  EXPECT_EQ(dates->text(), QString());
  for (int line = 0; line < 40; ++line) {
    Line(u"Error 5 from Tervox_QueueMulti."_s);
  }
  now = now.addDays(1);
  for (int line = 0; line < 40; ++line) {
    Line(u"Error 5 from Tervox_QueueMulti."_s);
  }
  QScrollBar& scroll = *pane->verticalScrollBar();
  const auto datesAt = [&](int top) {
    scroll.setValue(top);
    QApplication::processEvents();
    return dates->text();
  };
  EXPECT_EQ(datesAt(0), u"2026-12-17"_s);
  EXPECT_EQ(datesAt(38), u"2026-12-17 – 2026-12-18"_s);
  EXPECT_EQ(datesAt(scroll.maximum()), u"2026-12-18"_s);
  QTest::keyClick(pane.get(), Qt::Key_End, Qt::ControlModifier);
  for (int line = 0; line < 40; ++line) {
    QTest::keyClick(pane.get(), Qt::Key_Return);
  }
  EXPECT_EQ(datesAt(scroll.maximum()), u"2026-12-18"_s);
}

// The gutter is as wide as a time of day and no wider, whatever the font: the date in it once
// took more than a third of the window's log from every line.
TEST_F(LogPaneTimesTest, TheGutterIsAsWideAsATimeOfDay) {
  Line(u"Error 5 from Tervox_QueueMulti."_s);
  const QFontMetrics metrics(pane->font());
  const int gutter = pane->viewport()->geometry().left() - pane->frameWidth();
  const int time = metrics.horizontalAdvance(pane->TimeLabel(0));
  EXPECT_GE(gutter, time);
  EXPECT_LT(gutter, time + metrics.horizontalAdvance(u'0'));
}

TEST_F(LogPaneTimesTest, ALineThatWaitsForAnEditKeepsTheTimeItWasGiven) {
  QString large;
  for (int line = 0; line < 5000; ++line) {
    large += QStringLiteral("pasted line %1\n").arg(line);
  }
  QApplication::clipboard()->setText(large);
  pane->paste();
  ASSERT_TRUE(pane->EditsPending());
  Line(QStringLiteral("during the paste"));
  now = now.addSecs(60);
  WaitForRest();
  EXPECT_EQ(pane->TimeLabel(pane->blockCount() - 1), QStringLiteral("14:03:22"));
}

// The gutter and the dates above the text go and come together, and give their room to the text.
TEST_F(LogPaneTimesTest, TheContextMenuHidesAndShowsTheTimesWithoutTouchingTheText) {
  Line(QStringLiteral("Error 5 from Tervox_QueueMulti."));
  const QWidget& dates = *pane->findChild<QLabel*>(u"log-dates"_s);
  const QPoint text = pane->viewport()->geometry().topLeft();
  EXPECT_TRUE(pane->TimesShown());
  UseMenu("log-show-times");
  EXPECT_FALSE(pane->TimesShown());
  EXPECT_FALSE(dates.isVisible());
  EXPECT_LT(pane->viewport()->geometry().left(), text.x());
  EXPECT_LT(pane->viewport()->geometry().top(), text.y());
  UseMenu("log-show-times");
  EXPECT_TRUE(pane->TimesShown());
  EXPECT_TRUE(dates.isVisible());
  EXPECT_EQ(pane->viewport()->geometry().topLeft(), text);
  EXPECT_EQ(pane->toPlainText(), QStringLiteral("Error 5 from Tervox_QueueMulti."));
  EXPECT_FALSE(pane->CanUndo());
}

TEST_F(LogPaneTimesTest, TheGutterGivesTheWholeDateAndTimeOfALineUnderThePointer) {
  QTest::keyClicks(pane.get(), QStringLiteral("typed"));
  Line(QStringLiteral("Error 5 from Tervox_QueueMulti."));
  auto* gutter = pane->childAt(2, pane->viewport()->geometry().top() + 2);
  ASSERT_NE(gutter, nullptr);
  ASSERT_NE(gutter, pane->viewport());
  const int secondLine =
      pane->cursorRect(QTextCursor(pane->document()->findBlockByNumber(1))).center().y();
  QHelpEvent help(QEvent::ToolTip, QPoint(2, secondLine),
                  gutter->mapToGlobal(QPoint(2, secondLine)));
  QApplication::sendEvent(gutter, &help);
  EXPECT_TRUE(QToolTip::text().startsWith(QStringLiteral("2026-12-17 14:03:22.481")))
      << QToolTip::text().toStdString();
}

}  // namespace
