#include "close_on_signal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTest>
#include <csignal>
#include <cstdlib>

#include "form_test.h"

namespace {

using test_support::FormTest;
using test_support::kStopCalls;
using testing::ElementsAreArray;
using testing::IsEmpty;

struct NamedSignal {
  int number;
  const char* name;
};
// Written out here rather than read from the code's own list, so a signal dropped there fails.
const NamedSignal kTerminationSignals[] = {
    {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};

bool Caught(int signal) {
  struct sigaction action {};
  return sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_DFL &&
         action.sa_handler != SIG_IGN;
}

class CloseOnSignalsTest : public FormTest {};

TEST_F(CloseOnSignalsTest, EachTerminationSignalClosesTheWindowAsTheUserWould) {
  for (const NamedSignal& signal : kTerminationSignals) {
    SCOPED_TRACE(signal.name);
    ShowNewForm();
    Find<QCheckBox>("GoCheck").setChecked(true);
    devices.calls.clear();
    {
      const CloseOnSignals closeOnSignals(*form);
      EXPECT_EQ(RunUntilClosed([&signal] { std::raise(signal.number); }), 0);
      EXPECT_FALSE(form->isVisible());
    }
    form.reset();
    EXPECT_THAT(devices.CallsBesidesQueue(), ElementsAreArray(kStopCalls));
  }
}

// The window's shut-down runs after the object has gone: a further signal then must neither end
// the process (the test goes on) nor reach anything.
TEST_F(CloseOnSignalsTest, SignalsStayCaughtOnceTheWindowIsNoLongerWatched) {
  Find<QCheckBox>("GoCheck").setChecked(true);
  { const CloseOnSignals closeOnSignals(*form); }
  devices.calls.clear();
  for (const NamedSignal& signal : kTerminationSignals) {
    SCOPED_TRACE(signal.name);
    EXPECT_TRUE(Caught(signal.number));
    std::raise(signal.number);
  }
  QTest::qWait(50);  // any close it had caused would have come through the loop by now
  EXPECT_TRUE(form->isVisible());
  EXPECT_THAT(devices.CallsBesidesQueue(), IsEmpty());
  // Nor do they close the window watched next.
  {
    const CloseOnSignals closeOnSignals(*form);
    QTest::qWait(50);
    EXPECT_TRUE(form->isVisible());
  }
  EXPECT_THAT(devices.CallsBesidesQueue(), IsEmpty());
  form.reset();
  EXPECT_THAT(devices.CallsBesidesQueue(), ElementsAreArray(kStopCalls));
}

// The process under nohup: SIGHUP ignored before the signals are caught for the first time, which
// takes a process of its own.
TEST_F(CloseOnSignalsTest, ASignalIgnoredAtStartStaysIgnored) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::signal(SIGHUP, SIG_IGN);
        const CloseOnSignals closeOnSignals(*form);
        struct sigaction hangUp {};
        sigaction(SIGHUP, nullptr, &hangUp);
        std::_Exit(hangUp.sa_handler == SIG_IGN && Caught(SIGTERM) && Caught(SIGINT) ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
