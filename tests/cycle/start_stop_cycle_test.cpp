/*
 * Drives the start and stop cycle by hand-called ticks and checks what the window shows and which
 * calls reach the board. Toggling StartStopCheck starts an inactive phase; ticks count it down,
 * and the tick that would reach zero changes the phase and switches generation through GoCheck,
 * which runs the real Continuous code against a scripted device library. That library records its
 * calls as text, so tests compare whole call lists and clear them before the step under test. The
 * tables cover generation stopping early, switching off and on again, bad and extreme lengths, and
 * a simulated day.
 */
#include "start_stop_cycle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "continuous_generation.h"
#include "fake_window.h"
#include "scripted_device_library.h"
#include "str_to_int.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The index the scripted look-up returns. The expected call strings below spell it out as 7, so
// the two must change together.
constexpr std::uint32_t kBoard = 7;

// The cycle on fake controls, with the real Continuous switch on a scripted board behind GoCheck.
// Ticks are driven by hand, one call per second of simulated time.
struct Rig : test_support::ScriptedBoard, test_support::FakeWindow {
  // ScriptedBoard is the first base so that `devices` is already constructed when FakeWindow
  // receives it.
  Rig() : FakeWindow(devices) { devices.resolveResult = kBoard; }

  // Calls the handler directly, whether or not StartStopTime is enabled, so a test can also
  // deliver a tick to a cycle that is off. GenTime is not ticked along with it, which is why no
  // queue calls show up in the lists between changes of phase.
  void Tick(int count = 1) {
    for (int i = 0; i < count; ++i) {
      cycle.StartStopTimeTimer();
    }
  }

  // Not the negation of EditsDisabled: with one edit enabled and the other disabled both are
  // false, so a half-done switch fails either check.
  [[nodiscard]] bool EditsEnabled() const { return activeEdit.enabled && inactiveEdit.enabled; }
  [[nodiscard]] bool EditsDisabled() const { return !activeEdit.enabled && !inactiveEdit.enabled; }
};

// Compared as a whole list, so order and number count: the board is looked up first, and the
// channels are set to 0 and the range chosen before the engine starts.
const std::vector<std::string> kStartSequence = {
    "AIOUSB_ReloadDeviceLinks()", "ResolveDeviceIndex(4294967293)",
    "DACMultiDirect(7, [0:0 1:0 2:0], 3)", "DACSetBoardRange(7, 1)", "Tervox_Start(7, 2.5, 25)"};
// The engine stops before the channels are written back to 0, so they rest there once generation
// is off.
const std::vector<std::string> kStopSequence = {"Tervox_Stop(7)",
                                                "DACMultiDirect(7, [0:0 1:0 2:0], 3)"};

TEST(StartStopCycleTest, CountsDownTheInactivePhaseThenRunsTheActivePhase) {
  Rig rig;
  rig.startStopCheck.Toggle();
  EXPECT_TRUE(rig.EditsDisabled());
  EXPECT_TRUE(rig.startStopTime.Enabled());
  EXPECT_EQ(rig.startStopLabel.text, "5");
  EXPECT_FALSE(rig.goCheck.Checked());

  std::vector<std::string> labels;
  // Switching on already shows 5, so four ticks bring the label to 1. The fifth shows the next
  // phase's full length instead of 0.
  for (int second = 1; second <= 4; ++second) {
    rig.Tick();
    labels.push_back(rig.startStopLabel.text);
  }
  EXPECT_THAT(labels, ElementsAre("4", "3", "2", "1"));
  EXPECT_FALSE(rig.goCheck.Checked());
  EXPECT_THAT(rig.devices.calls, IsEmpty());

  rig.Tick();
  EXPECT_TRUE(rig.goCheck.Checked());
  EXPECT_TRUE(rig.genTime.Enabled());
  EXPECT_TRUE(rig.cycle.ActivePhase());
  EXPECT_EQ(rig.startStopLabel.text, "120");
  EXPECT_EQ(rig.devices.calls, kStartSequence);

  rig.devices.calls.clear();
  // The change itself showed 120, so 119 ticks leave 1 and the following one ends the phase: an
  // active phase lasts exactly 120 ticks.
  rig.Tick(119);
  EXPECT_EQ(rig.startStopLabel.text, "1");
  EXPECT_TRUE(rig.goCheck.Checked());
  EXPECT_THAT(rig.devices.calls, IsEmpty());

  rig.Tick();
  EXPECT_FALSE(rig.goCheck.Checked());
  EXPECT_FALSE(rig.genTime.Enabled());
  EXPECT_FALSE(rig.cycle.ActivePhase());
  EXPECT_EQ(rig.startStopLabel.text, "5");
  EXPECT_EQ(rig.devices.calls, kStopSequence);

  // The second inactive phase has the same length as the first, so a full period is 125 ticks.
  rig.Tick(5);
  EXPECT_TRUE(rig.goCheck.Checked());
  EXPECT_EQ(rig.startStopLabel.text, "120");
  // One interval was started when the cycle was switched on, and none since.
  EXPECT_EQ(rig.startStopTime.starts, 1);
  EXPECT_THAT(rig.logMemo.lines, IsEmpty());
}

TEST(StartStopCycleTest, GenerationFoundOffInTheActivePhaseEndsTheCycleOnTheNextTick) {
  struct Row {
    const char* name;
    std::function<void(Rig&)> stopGeneration;
    std::vector<std::string> lines;
  };
  const std::vector<Row> rows = {
      {"cleared by hand",
       [](Rig& rig) {
         // Five ticks reach the active phase and ten more go well into it.
         rig.Tick(5 + 10);
         rig.goCheck.Toggle();
       },
       {}},
      {"queue error",
       [](Rig& rig) {
         // The failing top-up makes the Continuous switch turn itself off and log the error; the
         // cycle learns of it only at its own next tick.
         rig.Tick(5 + 10);
         rig.devices.queueDefault = 9;
         rig.generation.GenTimeTimer();
       },
       {"Error 9 from Tervox_QueueMulti."}},
      {"engine start failed at the change",
       [](Rig& rig) {
         // The phase turns active even though the start fails, so this row reaches the same state
         // as the others: active phase, GoCheck clear.
         rig.devices.startResult = 3;
         rig.Tick(5);
       },
       {"Error 3 from Tervox_Start."}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Rig rig;
    rig.startStopCheck.Toggle();
    row.stopGeneration(rig);
    // Whatever stopped generation, the cycle itself has not reacted yet; the tick below must do
    // all of the ending.
    ASSERT_TRUE(rig.cycle.ActivePhase());
    ASSERT_FALSE(rig.goCheck.Checked());
    ASSERT_TRUE(rig.startStopCheck.Checked());
    const auto calls = rig.devices.calls;
    const auto labelsSoFar = rig.startStopLabel.history.size();

    rig.Tick();
    EXPECT_FALSE(rig.startStopCheck.Checked());
    EXPECT_FALSE(rig.startStopTime.Enabled());
    EXPECT_EQ(rig.startStopLabel.text, "");
    EXPECT_EQ(rig.startStopLabel.history.size(), labelsSoFar + 1);  // no count shown first
    EXPECT_TRUE(rig.EditsEnabled());
    EXPECT_EQ(rig.devices.calls, calls);  // generation was already off: nothing to stop
    EXPECT_EQ(rig.logMemo.lines, row.lines);
  }
}

TEST(StartStopCycleTest, ClearingContinuousInTheInactivePhaseLeavesTheCycleRunning) {
  Rig rig;
  rig.goCheck.Toggle();
  rig.startStopCheck.Toggle();
  // The label stands at 3 when Continuous is cleared. GoCheck being clear ends the cycle only in
  // the active phase, so the count goes on to 1 and the fifth tick starts the engine anew.
  rig.Tick(2);
  rig.goCheck.Toggle();
  EXPECT_FALSE(rig.genTime.Enabled());

  rig.Tick(2);
  EXPECT_TRUE(rig.startStopCheck.Checked());
  EXPECT_EQ(rig.startStopLabel.text, "1");
  rig.devices.calls.clear();
  rig.Tick();
  EXPECT_TRUE(rig.goCheck.Checked());
  EXPECT_EQ(rig.startStopLabel.text, "120");
  EXPECT_EQ(rig.devices.calls, kStartSequence);
}

// Generation switched on before the change to the active phase keeps running through it; the
// change only resets the count, and the end of the active phase stops it as usual.
TEST(StartStopCycleTest, ContinuousAlreadyOnRunsOnIntoTheActivePhase) {
  struct Row {
    const char* name;
    std::function<void(Rig&)> switchOn;
  };
  const std::vector<Row> rows = {
      {"set before the cycle",
       [](Rig& rig) {
         rig.goCheck.Toggle();
         rig.startStopCheck.Toggle();
       }},
      {"set by hand in the inactive phase",
       [](Rig& rig) {
         rig.startStopCheck.Toggle();
         rig.Tick(2);
         rig.goCheck.Toggle();
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Rig rig;
    row.switchOn(rig);
    EXPECT_EQ(rig.devices.calls, kStartSequence);
    EXPECT_TRUE(rig.genTime.Enabled());

    // The limit on labels ends the loop if the change of phase never comes; a five-second inactive
    // phase stays below it.
    while (!rig.cycle.ActivePhase() && rig.startStopLabel.history.size() < 10) {
      rig.Tick();
      EXPECT_TRUE(rig.goCheck.Checked());
    }
    ASSERT_TRUE(rig.cycle.ActivePhase());
    EXPECT_EQ(rig.cycle.SecondsLeft(), 120U);
    EXPECT_EQ(rig.startStopLabel.text, "120");
    EXPECT_EQ(rig.devices.calls, kStartSequence);  // not started a second time

    rig.devices.calls.clear();
    rig.Tick(120);
    EXPECT_FALSE(rig.goCheck.Checked());
    EXPECT_EQ(rig.startStopLabel.text, "5");
    EXPECT_EQ(rig.devices.calls, kStopSequence);
  }
}

TEST(StartStopCycleTest, SwitchingTheCycleOffStopsGenerationAndLaterTicksDoNothing) {
  struct Row {
    const char* name;
    // Two ticks stay within the five inactive seconds; seven are five to the change and two into
    // the active phase, where there is an engine to stop.
    int ticks;
    std::vector<std::string> calls;
  };
  const std::vector<Row> rows = {
      {"in the inactive phase", 2, {}},
      {"in the active phase", 7, kStopSequence},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Rig rig;
    rig.startStopCheck.Toggle();
    rig.Tick(row.ticks);
    // Drops the start sequence recorded in the second row, so only calls made by switching off
    // remain.
    rig.devices.calls.clear();
    rig.startStopCheck.Toggle();
    EXPECT_FALSE(rig.startStopTime.Enabled());
    EXPECT_FALSE(rig.goCheck.Checked());
    EXPECT_EQ(rig.startStopLabel.text, "");
    EXPECT_TRUE(rig.EditsEnabled());
    EXPECT_EQ(rig.devices.calls, row.calls);

    // A tick that was already pending when the timer was switched off.
    const auto labels = rig.startStopLabel.history;
    const auto secondsLeft = rig.cycle.SecondsLeft();
    // With StartStopCheck clear the handler must leave label, count and generation alone, even in
    // the second row, where the cycle was switched off during an active phase.
    rig.Tick();
    EXPECT_EQ(rig.startStopLabel.history, labels);
    EXPECT_EQ(rig.cycle.SecondsLeft(), secondsLeft);
    EXPECT_FALSE(rig.goCheck.Checked());
    EXPECT_EQ(rig.devices.calls, row.calls);
  }
}

TEST(StartStopCycleTest, SwitchedOnAgainAfterAnActivePhaseTheCycleStartsInactive) {
  struct Row {
    const char* name;
    std::function<void(Rig&)> endInTheActivePhase;
  };
  const std::vector<Row> rows = {
      {"cleared by hand", [](Rig& rig) { rig.startStopCheck.Toggle(); }},
      {"ended by its tick once Continuous was cleared",
       [](Rig& rig) {
         // Clearing Continuous does not end the cycle at once; the tick after it finds generation
         // off and does.
         rig.goCheck.Toggle();
         rig.Tick();
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Rig rig;
    rig.startStopCheck.Toggle();
    rig.Tick(5 + 3);
    ASSERT_TRUE(rig.cycle.ActivePhase());
    row.endInTheActivePhase(rig);
    ASSERT_FALSE(rig.startStopCheck.Checked());
    rig.devices.calls.clear();

    rig.startStopCheck.Toggle();
    // The phase must be reset on switching on. Left active with GoCheck clear, it would make the
    // first tick take generation as stopped and end the new cycle.
    EXPECT_FALSE(rig.cycle.ActivePhase());
    EXPECT_EQ(rig.startStopLabel.text, "5");
    // A whole inactive phase with generation off, the cycle running on, then the active phase.
    rig.Tick(4);
    EXPECT_TRUE(rig.startStopCheck.Checked());
    EXPECT_FALSE(rig.goCheck.Checked());
    EXPECT_EQ(rig.startStopLabel.text, "1");
    EXPECT_THAT(rig.devices.calls, IsEmpty());
    rig.Tick();
    EXPECT_TRUE(rig.goCheck.Checked());
    EXPECT_EQ(rig.startStopLabel.text, "120");
    EXPECT_EQ(rig.devices.calls, kStartSequence);
  }
}

TEST(StartStopCycleTest, TickBeforeTheCycleWasEverOnDoesNothing) {
  Rig rig;
  rig.Tick();
  // A tick that counted down without checking that the cycle is on would move this off zero.
  EXPECT_EQ(rig.cycle.SecondsLeft(), 0U);
  EXPECT_THAT(rig.startStopLabel.history, IsEmpty());
  EXPECT_FALSE(rig.goCheck.Checked());
}

TEST(StartStopCycleTest, BadLengthStopsTheSwitchingOnWhereItFails) {
  struct Row {
    const char* name;
    std::string active;
    std::string inactive;
    std::string message;
    // The active length is read first, so a bad inactive length leaves 120 stored while a bad
    // active one leaves 0.
    std::int32_t activeSeconds;  // kept when read before the failure
  };
  // Two messages tell two checks apart: text that does not convert, and a number below one. ' $0'
  // converts to 0 and fails the second, while '5 ' fails the first for its trailing blank. Both
  // quote the text as typed.
  const std::vector<Row> rows = {
      {"active not a number", "12a", "5", "'12a' is not a valid integer value", 0},
      {"active zero", "0", "5", "'0' is not a valid number of seconds", 0},
      {"active negative", "-5", "5", "'-5' is not a valid number of seconds", 0},
      {"inactive not a number", "120", "5 ", "'5 ' is not a valid integer value", 120},
      {"inactive empty", "120", "", "'' is not a valid integer value", 120},
      {"inactive zero in hex", "120", " $0", "' $0' is not a valid number of seconds", 120},
      {"inactive smallest", "120", "-2147483648", "'-2147483648' is not a valid number of seconds",
       120},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Rig rig;
    rig.activeEdit.text = row.active;
    rig.inactiveEdit.text = row.inactive;
    try {
      // The exception leaves the handler midway: the box is already checked and the edits
      // disabled, but the timer has not started and no label has been written.
      rig.startStopCheck.Toggle();
      ADD_FAILURE() << "switched on";
    } catch (const ConversionError& error) {
      EXPECT_EQ(std::string(error.what()), row.message);
    }
    EXPECT_TRUE(rig.startStopCheck.Checked());
    EXPECT_TRUE(rig.EditsDisabled());
    EXPECT_FALSE(rig.startStopTime.Enabled());
    EXPECT_EQ(rig.startStopTime.starts, 0);
    EXPECT_THAT(rig.startStopLabel.history, IsEmpty());
    EXPECT_EQ(rig.cycle.ActiveSeconds(), row.activeSeconds);
    EXPECT_EQ(rig.cycle.SecondsLeft(), 0U);
    EXPECT_FALSE(rig.goCheck.Checked());

    // Clearing the box must recover from that half-finished state without touching the board.
    rig.startStopCheck.Toggle();
    EXPECT_TRUE(rig.EditsEnabled());
    EXPECT_EQ(rig.startStopLabel.text, "");
    EXPECT_FALSE(rig.startStopTime.Enabled());
    EXPECT_THAT(rig.devices.calls, IsEmpty());
  }
}

TEST(StartStopCycleTest, LengthsFromOneSecondToTheLargestWork) {
  struct Row {
    std::string active;
    std::string inactive;
    std::string firstLabel;
    // Label and generation after each of three ticks.
    std::vector<std::pair<std::string, bool>> afterTicks;
  };
  // With one second each, every tick changes the phase, so the label stays at 1 while generation
  // alternates. The other rows put the largest signed 32-bit value, in decimal and hexadecimal, on
  // either side and check that it counts down without overflow.
  const std::vector<Row> rows = {
      {"1", "1", "1", {{"1", true}, {"1", false}, {"1", true}}},
      {"2147483647", "1", "1", {{"2147483647", true}, {"2147483646", true}, {"2147483645", true}}},
      {"$7FFFFFFF", "0x1", "1", {{"2147483647", true}, {"2147483646", true}, {"2147483645", true}}},
      {"1",
       "2147483647",
       "2147483647",
       {{"2147483646", false}, {"2147483645", false}, {"2147483644", false}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.active + " s active, " + row.inactive + " s inactive");
    Rig rig;
    rig.activeEdit.text = row.active;
    rig.inactiveEdit.text = row.inactive;
    rig.startStopCheck.Toggle();
    EXPECT_EQ(rig.startStopLabel.text, row.firstLabel);
    for (const auto& [label, generating] : row.afterTicks) {
      rig.Tick();
      EXPECT_EQ(rig.startStopLabel.text, label);
      EXPECT_EQ(rig.goCheck.Checked(), generating);
    }
  }
}

// A day of one-second ticks with short phases: every tick shows the count the phase pattern
// predicts, generation runs exactly in the active phases, and the board is started and stopped
// exactly at the changes of phase.
TEST(StartStopCycleTest, ADayOfCyclesKeepsThePhasePattern) {
  constexpr int kTicksPerDay = 24 * 60 * 60;
  struct Row {
    int active;
    int inactive;
  };
  // A named list keeps the conditional below an lvalue, so `expected` refers to one of three
  // existing vectors and nothing is copied per tick.
  const std::vector<std::string> noCalls;
  for (const Row& row : {Row{3, 2}, Row{1, 1}, Row{7, 11}}) {
    SCOPED_TRACE(std::to_string(row.active) + " s active, " + std::to_string(row.inactive) +
                 " s inactive");
    Rig rig;
    rig.activeEdit.text = std::to_string(row.active);
    rig.inactiveEdit.text = std::to_string(row.inactive);
    rig.startStopCheck.Toggle();
    const int period = row.active + row.inactive;

    for (int tick = 1; tick <= kTicksPerDay; ++tick) {
      rig.devices.calls.clear();
      rig.Tick();
      // Position within the period, which begins with the inactive phase. For 3 s active and 2 s
      // inactive, ticks 1 to 5 give positions 1, 2, 3, 4, 0 and labels 1, 3, 2, 1, 2, with
      // generation on at positions 2 to 4.
      const int pos = tick % period;
      const bool active = pos >= row.inactive;
      const int left = active ? row.active - (pos - row.inactive) : row.inactive - pos;
      // ASSERT ends the test at the first wrong tick, as one slip would otherwise repeat through
      // the rest of the 86400.
      ASSERT_EQ(rig.startStopLabel.text, std::to_string(left)) << "tick " << tick;
      ASSERT_EQ(rig.goCheck.Checked(), active) << "tick " << tick;
      ASSERT_EQ(rig.genTime.Enabled(), active) << "tick " << tick;
      // Position 0 means a stop because ticks count from 1: the first time it comes up, an active
      // phase has just ended.
      const std::vector<std::string>& expected = pos == row.inactive ? kStartSequence
                                                 : pos == 0          ? kStopSequence
                                                                     : noCalls;
      ASSERT_EQ(rig.devices.calls, expected) << "tick " << tick;
    }
    EXPECT_TRUE(rig.startStopCheck.Checked());
    // Enabling the timer afresh at a change of phase would restart its interval and let the phases
    // drift.
    EXPECT_EQ(rig.startStopTime.starts, 1);
    EXPECT_THAT(rig.logMemo.lines, IsEmpty());
  }
}

}  // namespace
