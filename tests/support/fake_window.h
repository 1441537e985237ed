// The window's controls as fakes, with the real Continuous switch and start and stop cycle bound
// to them as the window binds them: GoCheck's click runs GoCheckClick, StartStopCheck's click runs
// StartStopCheckClick. Ticks are left to the test, which calls the timers' handlers itself. The
// generation's clock stands still unless the test gives one.
#pragma once

#include <string>
#include <utility>

#include "continuous_generation.h"
#include "device_library.h"
#include "fake_controls.h"
#include "start_stop_cycle.h"

namespace test_support {

struct FakeWindow {
  explicit FakeWindow(DeviceLibrary& devices, std::string activeText = "120",
                      std::string inactiveText = "5", gaps::Clock clock = StandingClock)
      : generation{devices, goCheck, genTime, logMemo, std::move(clock)},
        activeEdit{std::move(activeText)},
        inactiveEdit{std::move(inactiveText)} {
    goCheck.OnClick([this] { generation.GoCheckClick(); });
    startStopCheck.OnClick([this] { cycle.StartStopCheckClick(); });
  }
  static std::chrono::nanoseconds StandingClock() { return {}; }

  // The click handlers hold this window's address.
  FakeWindow(const FakeWindow&) = delete;
  FakeWindow& operator=(const FakeWindow&) = delete;

  FakeSwitch goCheck;
  FakeTimer genTime;
  FakeLog logMemo;
  ContinuousGeneration generation;

  FakeSwitch startStopCheck;
  FakeTextField activeEdit;
  FakeTextField inactiveEdit;
  FakeCaption startStopLabel;
  FakeTimer startStopTime;
  StartStopCycle cycle{StartStopCycle::Controls{startStopCheck, goCheck, activeEdit, inactiveEdit,
                                                startStopLabel, startStopTime}};
};

}  // namespace test_support
