// A long soak on simulated time: the start and stop cycle and the Continuous switch on fake
// controls, over the simulated board with outside calls failing at random, driven for hours of
// simulated time by an event loop that fires GenTime every 15 ms and StartStopTime every second as
// the window's message loop would; it jumps from one due tick to the next, so idle time is free
// and every tick of a running generation is kept. After every handler it checks what must always
// hold: the engine runs exactly while GoCheck is set and GenTime enabled, the channels rest at code
// 0 whenever the engine does not run, every failure leaves exactly one log line naming the failed
// call, every top-up fills the queue and it never runs dry, and the phases keep their lengths.
//
// The seed of each run is printed; BRELLIX_SOAK_SEED=<n> replays it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "continuous_generation.h"
#include "fake_clock.h"
#include "fake_controls.h"
#include "fake_window.h"
#include "fault_injecting_device_library.h"
#include "simulated_board.h"
#include "simulated_device_library.h"
#include "start_stop_cycle.h"

namespace {

using namespace std::chrono_literals;
using Milliseconds = std::chrono::milliseconds;
using Call = test_support::FaultInjectingDeviceLibrary::Call;
using Rates = test_support::FaultInjectingDeviceLibrary::Rates;

// The engine's queue depth as the program starts it.
constexpr std::size_t kQueueDepth = 25;
// How long the user takes to switch the cycle on again after a failure has ended it.
constexpr auto kUserDelay = 1s;

std::uint32_t Seed() {
  if (const char* given = std::getenv("BRELLIX_SOAK_SEED"); given != nullptr && *given != '\0') {
    return static_cast<std::uint32_t>(std::stoul(given));
  }
  return std::random_device{}();
}

std::string LogLineFor(const test_support::FaultInjectingDeviceLibrary::Fault& fault) {
  const std::string error = "Error " + std::to_string(fault.code);
  switch (fault.call) {
    case Call::ResolveDeviceIndex:
      return error + " using diOnly.";
    case Call::TervoxStart:
      return error + " from Tervox_Start.";
    case Call::TervoxQueueMulti:
      return error + " from Tervox_QueueMulti.";
    case Call::TervoxStop:
      return error + " from Tervox_Stop.";
  }
  return error;
}

// When a fake timer ticks next, as a message loop keeps it: an enabled timer ticks every interval,
// its first tick one interval after it was enabled; a disabled one does not tick.
class TimerSchedule {
 public:
  TimerSchedule(const test_support::FakeTimer& timer, Milliseconds interval)
      : timer_(timer), interval_(interval), starts_(timer.starts) {}

  [[nodiscard]] const std::optional<Milliseconds>& Due() const { return due_; }
  // The tick due is being fired: the next one falls one interval later.
  void Fire() { *due_ += interval_; }
  // After a handler: follows the timer's being disabled, or enabled afresh (a new interval).
  void Follow(Milliseconds now) {
    if (!timer_.Enabled()) {
      due_.reset();
    } else if (timer_.starts != starts_) {
      due_ = now + interval_;
    }
    starts_ = timer_.starts;
  }

 private:
  const test_support::FakeTimer& timer_;
  Milliseconds interval_;
  int starts_;
  std::optional<Milliseconds> due_;
};

struct SoakCase {
  const char* name;
  std::chrono::hours length;
  std::int32_t activeSeconds;
  std::int32_t inactiveSeconds;
  Rates rates;
  // Whether some active phases outlast the faults and run to their end.
  bool phasesReachTheirEnd;
};

struct Figures {
  std::uint64_t genTicks = 0;
  std::uint64_t cycleTicks = 0;
  std::uint64_t starts = 0;              // the engine started at a change to the active phase
  std::uint64_t fullActivePhases = 0;    // active phases that ran to their end
  std::uint64_t cyclesEndedByFault = 0;  // a tick found generation off in the active phase
};

// The program's logic on fake controls over the board, and the message loop that drives it.
class Soak {
 public:
  Soak(const SoakCase& soakCase, std::uint32_t seed)
      : case_(soakCase), seed_(seed), devices_(simulated_, soakCase.rates, seed) {}

  // Runs the loop for `length` of simulated time; false, with a failure added, once a check fails.
  bool Run(Milliseconds length) {
    userDue_ = Now();
    for (;;) {
      const Milliseconds next = std::min({genSchedule_.Due().value_or(Milliseconds::max()),
                                          cycleSchedule_.Due().value_or(Milliseconds::max()),
                                          userDue_.value_or(Milliseconds::max())});
      if (next > length) {
        return true;
      }
      clock_.now = next;
      if (genSchedule_.Due() == next) {
        genSchedule_.Fire();
        if (!GenTimeTick()) {
          return false;
        }
      } else if (cycleSchedule_.Due() == next) {
        cycleSchedule_.Fire();
        if (!StartStopTimeTick()) {
          return false;
        }
      } else {
        userDue_.reset();
        if (!UserSetsStartStop()) {
          return false;
        }
      }
    }
  }

  [[nodiscard]] const Figures& Counts() const { return figures_; }
  [[nodiscard]] std::size_t FaultCount() const { return devices_.Faults().size(); }
  [[nodiscard]] std::size_t FaultCount(Call call) const {
    return static_cast<std::size_t>(
        std::count_if(devices_.Faults().begin(), devices_.Faults().end(),
                      [call](const test_support::FaultInjectingDeviceLibrary::Fault& fault) {
                        return fault.call == call;
                      }));
  }
  [[nodiscard]] std::uint64_t PointsPlayed() const { return board_.PointsPlayed(); }

 private:
  [[nodiscard]] Milliseconds Now() const {
    return std::chrono::duration_cast<Milliseconds>(clock_.now);
  }
  [[nodiscard]] Milliseconds PhaseLength(bool active) const {
    return std::chrono::seconds{active ? case_.activeSeconds : case_.inactiveSeconds};
  }

  bool GenTimeTick() {
    ++figures_.genTicks;
    window_.generation.GenTimeTimer();
    if (!AfterHandler("GenTime")) {
      return false;
    }
    if (board_.Running() && board_.QueueLength() != kQueueDepth) {
      return Fail("GenTime", "the engine runs with " + std::to_string(board_.QueueLength()) +
                                 " points queued after a top-up");
    }
    return true;
  }

  bool StartStopTimeTick() {
    ++figures_.cycleTicks;
    const bool wasActive = window_.cycle.ActivePhase();
    const bool foundOff = wasActive && !window_.goCheck.Checked();
    const std::size_t faultsBefore = FaultCount();
    window_.cycle.StartStopTimeTimer();
    if (foundOff) {
      ++figures_.cyclesEndedByFault;
      if (window_.startStopCheck.Checked() || window_.startStopTime.Enabled() ||
          !window_.startStopLabel.text.empty() || !window_.activeEdit.enabled ||
          !window_.inactiveEdit.enabled) {
        return Fail("StartStopTime", "generation found off in the active phase left the cycle on");
      }
      userDue_ = Now() + kUserDelay;
      return AfterHandler("StartStopTime");
    }
    if (!window_.startStopCheck.Checked()) {
      return Fail("StartStopTime", "the cycle ended with generation on");
    }
    if (window_.cycle.ActivePhase() != wasActive) {
      if (Now() - phaseStart_ != PhaseLength(wasActive)) {
        return Fail("StartStopTime",
                    "a phase lasted " + std::to_string((Now() - phaseStart_).count()) + " ms");
      }
      phaseStart_ = Now();
      if (window_.cycle.ActivePhase()) {
        const bool startFailed = FaultCount() != faultsBefore;
        if (window_.goCheck.Checked() == startFailed) {
          return Fail("StartStopTime", "GoCheck does not tell whether the start failed");
        }
        figures_.starts += startFailed ? 0 : 1;
      } else {
        ++figures_.fullActivePhases;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(
        PhaseLength(window_.cycle.ActivePhase()) - (Now() - phaseStart_));
    if (window_.startStopLabel.text != std::to_string(left.count())) {
      return Fail("StartStopTime", "the label reads '" + window_.startStopLabel.text + "', not " +
                                       std::to_string(left.count()));
    }
    return AfterHandler("StartStopTime");
  }

  bool UserSetsStartStop() {
    window_.startStopCheck.Toggle();
    phaseStart_ = Now();
    if (!window_.startStopTime.Enabled() || window_.cycle.ActivePhase() ||
        window_.activeEdit.enabled || window_.inactiveEdit.enabled ||
        window_.startStopLabel.text != std::to_string(case_.inactiveSeconds)) {
      return Fail("StartStopCheck", "the cycle did not start in its inactive phase");
    }
    return AfterHandler("StartStopCheck");
  }

  // What holds after every handler, whatever failed.
  bool AfterHandler(const char* handler) {
    genSchedule_.Follow(Now());
    cycleSchedule_.Follow(Now());
    if (window_.generation.Busy()) {
      return Fail(handler, "Busy is left set");
    }
    const bool running = board_.Running();
    if (window_.goCheck.Checked() != running || window_.genTime.Enabled() != running) {
      return Fail(handler, std::string("engine ") + (running ? "runs" : "stopped") + ", GoCheck " +
                               (window_.goCheck.Checked() ? "set" : "clear") + ", GenTime " +
                               (window_.genTime.Enabled() ? "enabled" : "disabled"));
    }
    const auto& outputs = board_.Outputs();
    if (!running && (outputs[0] != 0 || outputs[1] != 0 || outputs[2] != 0)) {
      return Fail(handler, "the engine is stopped and the channels are not at code 0");
    }
    if (board_.Underruns() != 0) {
      return Fail(handler, "the queue ran dry " + std::to_string(board_.Underruns()) + " times");
    }
    // Each injected fault owes exactly one line, in order, naming its call; nothing else is logged.
    const auto& faults = devices_.Faults();
    const auto& lines = window_.logMemo.lines;
    if (lines.size() != faults.size()) {
      return Fail(handler, std::to_string(faults.size()) + " faults injected and " +
                               std::to_string(lines.size()) + " lines logged");
    }
    for (; linesSeen_ < lines.size(); ++linesSeen_) {
      if (lines[linesSeen_] != LogLineFor(faults[linesSeen_])) {
        return Fail(handler, "logged '" + lines[linesSeen_] + "' for a fault that owes '" +
                                 LogLineFor(faults[linesSeen_]) + "'");
      }
    }
    return true;
  }

  bool Fail(const char* handler, const std::string& what) {
    ADD_FAILURE() << case_.name << ", seed " << seed_ << " (BRELLIX_SOAK_SEED=" << seed_
                  << " replays it), " << handler << " at " << Now().count()
                  << " ms simulated: " << what;
    return false;
  }

  const SoakCase& case_;
  std::uint32_t seed_;

  test_support::FakeClock clock_;
  simboard::SimulatedBoard board_{clock_.Reader(), [] { return true; }};
  test_support::SimulatedDeviceLibrary simulated_{board_};
  test_support::FaultInjectingDeviceLibrary devices_;

  test_support::FakeWindow window_{devices_, std::to_string(case_.activeSeconds),
                                   std::to_string(case_.inactiveSeconds)};

  TimerSchedule genSchedule_{window_.genTime, kGenInterval};
  TimerSchedule cycleSchedule_{window_.startStopTime, kStartStopInterval};
  std::optional<Milliseconds> userDue_;
  Milliseconds phaseStart_{0};
  std::size_t linesSeen_ = 0;
  Figures figures_;
};

// One in a hundred board look-ups, starts and stops fails. A queue call runs some 470 times a
// second of generation, so it fails one in 100 000 times: some two active phases in five of the
// default length are cut short, and the rest run to their end. The storm fails one in a hundred of
// every call, so that generation rarely lasts a second and the paths of failure run for hours.
constexpr Rates kRareFaults{.resolve = 0.01, .start = 0.01, .queue = 0.00001, .stop = 0.01};
constexpr Rates kFaultStorm{.resolve = 0.01, .start = 0.01, .queue = 0.01, .stop = 0.01};

// Names the row when a case fails, in place of its bytes.
void PrintTo(const SoakCase& soakCase, std::ostream* out) {
  *out << soakCase.name;
}

class SoakTest : public testing::TestWithParam<SoakCase> {};

TEST_P(SoakTest, HoldsEveryRuleThroughHoursOfRandomFaults) {
  const SoakCase& soakCase = GetParam();
  const std::uint32_t seed = Seed();
  RecordProperty("seed", std::to_string(seed));
  const auto wallStart = std::chrono::steady_clock::now();

  Soak soak(soakCase, seed);
  const bool held = soak.Run(soakCase.length);

  const auto wall =
      std::chrono::duration_cast<Milliseconds>(std::chrono::steady_clock::now() - wallStart);
  const Figures& counts = soak.Counts();
  std::ostringstream figures;
  figures << soakCase.name << ": seed " << seed << ", " << soakCase.length.count()
          << " h simulated in " << wall.count() << " ms; " << counts.genTicks << " GenTime ticks, "
          << counts.cycleTicks << " StartStopTime ticks, " << soak.PointsPlayed()
          << " points played; " << counts.starts << " starts, " << counts.fullActivePhases
          << " full active phases, " << counts.cyclesEndedByFault << " cycles ended by a failure; "
          << soak.FaultCount() << " faults injected (look-up "
          << soak.FaultCount(Call::ResolveDeviceIndex) << ", start "
          << soak.FaultCount(Call::TervoxStart) << ", queue "
          << soak.FaultCount(Call::TervoxQueueMulti) << ", stop "
          << soak.FaultCount(Call::TervoxStop) << ")";
  std::cout << figures.str() << '\n';
  RecordProperty("figures", figures.str());

  ASSERT_TRUE(held);
  // A soak that never failed, or never ran a phase to its end, would prove little.
  EXPECT_GT(soak.FaultCount(), 0U);
  EXPECT_GT(counts.cyclesEndedByFault, 0U);
  if (soakCase.phasesReachTheirEnd) {
    EXPECT_GT(counts.fullActivePhases, 0U);
  }
}

// Twelve hours with short phases and twelve with the default ones make a simulated day of the
// cycle; the storm comes on top.
INSTANTIATE_TEST_SUITE_P(Lengths, SoakTest,
                         testing::Values(SoakCase{"ShortPhases", 12h, 3, 2, kRareFaults, true},
                                         SoakCase{"DefaultPhases", 12h, 120, 5, kRareFaults, true},
                                         SoakCase{"FaultStorm", 12h, 3, 2, kFaultStorm, false}),
                         [](const testing::TestParamInfo<SoakCase>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
