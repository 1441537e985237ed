/*
 * Drives QtSwitch, QtTimer and QtLog over real Qt objects and checks the effect on the object
 * underneath as well as what the wrapper reports.
 */
#include "qt_controls.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <chrono>
#include <string>

namespace {

TEST(QtSwitchTest, ClickHandlingRunsInsideTheSetterOnlyWhenTheStateChanges) {
  QCheckBox box;
  QtSwitch goCheck(box);
  int clicks = 0;
  bool stateSeen = false;
  QObject::connect(&box, &QCheckBox::toggled, &box, [&] {
    ++clicks;
    // Read during the signal, so the new state must already be in place by the time toggled is
    // emitted.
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
  // A coarse timer may be off by 5 percent, 500 ms of these 10 s, which would drown the 20 ms wait
  // below.
  timer.setTimerType(Qt::PreciseTimer);
  timer.setInterval(std::chrono::seconds{10});
  QtTimer genTime(timer);

  genTime.SetEnabled(true);
  EXPECT_TRUE(genTime.Enabled());
  // Real time has to pass for a restart to show in the time remaining.
  QTest::qWait(20);
  const int remaining = timer.remainingTime();
  ASSERT_LT(remaining, 10'000);
  // A restart would lift the time remaining back to about 10,000 ms, above the value just read.
  genTime.SetEnabled(true);
  EXPECT_LE(timer.remainingTime(), remaining);

  genTime.SetEnabled(false);
  EXPECT_FALSE(genTime.Enabled());
  EXPECT_FALSE(timer.isActive());
  genTime.SetEnabled(false);
  EXPECT_FALSE(genTime.Enabled());
}

TEST(QtLogTest, ALineGoesAfterTheLastAndThePaneScrollsToIt) {
  QPlainTextEdit memo;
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

  // 30 lines and one more give 31 blocks, so the first line fills the empty document's own block
  // instead of leaving a blank one above it.
  EXPECT_EQ(memo.blockCount(), 31);
  EXPECT_EQ(memo.document()->lastBlock().text(), "Error 5 from Tervox_Stop.");
  EXPECT_EQ(memo.document()->firstBlock().text(), "Error 1 from Tervox_QueueMulti.");
  // Had all lines fitted in the pane, the next check would pass as 0 equal to 0.
  EXPECT_GT(scrollBar.maximum(), 0);
  EXPECT_EQ(scrollBar.value(), scrollBar.maximum());
}

}  // namespace
