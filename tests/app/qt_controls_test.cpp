/*
 * Drives the adapters QtSwitch, QtTimer, QtLog and QtCaption, each built over a real Qt object
 * that the test owns and declares first, so the object outlives its adapter. Changes go in through
 * the adapter, and the results are read back from the adapter, the Qt object or both.
 */
#include "qt_controls.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <chrono>
#include <string>

#include "log_pane.h"

namespace {

using logpane::LogPane;

TEST(QtSwitchTest, ClickHandlingRunsInsideTheSetterOnlyWhenTheStateChanges) {
  QCheckBox box;
  QtSwitch goCheck(box);
  int clicks = 0;
  bool stateSeen = false;
  // Sender and receiver share a thread, so the handler runs before the setter returns and no event
  // loop is needed. Reading through the adapter here shows that the new state is already visible
  // to a handler.
  QObject::connect(&box, &QCheckBox::toggled, &box, [&] {
    ++clicks;
    stateSeen = goCheck.Checked();
  });

  goCheck.SetChecked(true);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(stateSeen);
  goCheck.SetChecked(true);
  EXPECT_EQ(clicks, 1);
  goCheck.SetChecked(false);
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(stateSeen);
}

TEST(QtTimerTest, EnablingARunningTimerDoesNotRestartItsInterval) {
  QTimer timer;
  // A coarse timer may stray by 5%, here 500 ms, which would swamp the 20 ms wait.
  timer.setTimerType(Qt::PreciseTimer);
  timer.setInterval(std::chrono::seconds{10});
  QtTimer genTime(timer);

  genTime.SetEnabled(true);
  EXPECT_TRUE(genTime.Enabled());
  // Real time has to pass for a restart to show in the time remaining.
  QTest::qWait(20);
  const int remaining = timer.remainingTime();
  // Without time gone by, the next comparison would prove nothing. With about 9,980 ms left, a
  // restart would jump back to about 10,000 and fail it.
  ASSERT_LT(remaining, 10'000);
  genTime.SetEnabled(true);
  EXPECT_LE(timer.remainingTime(), remaining);

  genTime.SetEnabled(false);
  EXPECT_FALSE(genTime.Enabled());
  EXPECT_FALSE(timer.isActive());
  genTime.SetEnabled(false);
  EXPECT_FALSE(genTime.Enabled());
}

TEST(QtLogTest, ALineGoesAfterTheLastAndThePaneScrollsToIt) {
  LogPane memo;
  memo.resize(200, 100);
  memo.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
  QtLog log(memo);
  for (int i = 1; i <= 30; ++i) {
    log.AppendLine("Error " + std::to_string(i) + " from Tervox_QueueMulti.");
  }
  // The user scrolled up to read; the next line still brings the pane down to it.
  QScrollBar& scrollBar = *memo.verticalScrollBar();
  scrollBar.setValue(0);
  log.AppendLine("Error 5 from Tervox_Stop.");

  // An empty document already has one block, so 31 also means that the first line filled it and no
  // blank line trails.
  EXPECT_EQ(memo.blockCount(), 31);
  EXPECT_EQ(memo.document()->lastBlock().text(), "Error 5 from Tervox_Stop.");
  EXPECT_EQ(memo.document()->firstBlock().text(), "Error 1 from Tervox_QueueMulti.");
  // With no scroll range, value and maximum would both be 0 and the next check would pass without
  // any scrolling.
  EXPECT_GT(scrollBar.maximum(), 0);
  EXPECT_EQ(scrollBar.value(), scrollBar.maximum());
}

TEST(QtCaptionTest, ACaptionWiderThanTheLabelGrowsItToTheLeft) {
  QWidget panel;
  panel.resize(256, 80);
  QLabel label(&panel);
  const QRect placed(208, 32, 40, 16);
  label.setGeometry(placed);
  label.setMinimumWidth(placed.width());
  label.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QtCaption caption(label);
  // Every count the cycle can show, from the shortest to the largest unsigned 32-bit value, and
  // the empty caption that ends it.
  for (const char* text : {"5", "120", "1234567", "2147483647", "4294967295", "", "5"}) {
    SCOPED_TRACE(text);
    // The short captions after the widest one check that a grown label returns to its placed
    // geometry.
    caption.SetCaption(text);
    EXPECT_EQ(label.text(), text);
    const int textWidth = label.fontMetrics().horizontalAdvance(label.text());
    if (textWidth <= placed.width()) {
      EXPECT_EQ(label.geometry(), placed);
    } else {
      // The right edge stays at 208 + 40 - 1 = 247, so a text 70 pixels wide needs the left edge
      // at 178 or less.
      EXPECT_EQ(label.geometry().right(), placed.right());
      EXPECT_EQ(label.geometry().top(), placed.top());
      EXPECT_EQ(label.height(), placed.height());
      EXPECT_GE(label.contentsRect().width(), textWidth);
    }
  }
}

}  // namespace
