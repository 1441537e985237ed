/*
 * Checks how ContinuousGeneration starts, feeds and stops the engine, using a scripted device
 * library and fake controls instead of a board and a real timer. A change of goCheck reaches
 * GoCheckClick, which starts or stops generation, and a direct call of GenTimeTimer stands for one
 * timer tick that tops up the queue. The library records each call as a line of text and answers
 * with results the test must set before the action that uses them. Tests then compare that
 * transcript with the log lines, the box, the timer, Step and Busy.
 */
#include "continuous_generation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fake_controls.h"
#include "fake_window.h"
#include "scripted_device_library.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Differs from 0, the index the script gives when no result is set, so a transcript line with 7
// shows that the looked-up index was passed on.
constexpr std::uint32_t kBoard = 7;

// The Continuous switch on the window's fake controls and a scripted board; the box's click runs
// GoCheckClick.
struct Rig : test_support::ScriptedBoard, test_support::FakeWindow {
  // ScriptedBoard has to stay the first base: bases are built in the order they are listed, and
  // FakeWindow is handed devices while it is being built.
  Rig() : FakeWindow(devices) { devices.resolveResult = kBoard; }

  // Switches generation on and forgets the start sequence, so a test sees only what follows.
  void StartGeneration() {
    goCheck.Toggle();
    // ASSERT_TRUE leaves only this helper when it fails; the calling test goes on.
    ASSERT_TRUE(genTime.Enabled());
    devices.calls.clear();
  }
};

// These lines must match the recorder's text exactly. Pairs in brackets are channel:code, and
// 4294967293 is diOnly, -3 as an unsigned number.
const std::string kStartReload = "AIOUSB_ReloadDeviceLinks()";
const std::string kStartResolve = "ResolveDeviceIndex(4294967293)";
const std::string kZeros = "DACMultiDirect(7, [0:0 1:0 2:0], 3)";
const std::string kRange = "DACSetBoardRange(7, 1)";
const std::string kEngineStart = "Tervox_Start(7, 2.5, 25)";
const std::string kEngineStop = "Tervox_Stop(7)";

// The transcript line of one offered point: all three channels at `code`.
std::string Queued(std::uint16_t code) {
  const std::string c = std::to_string(code);
  return "Tervox_QueueMulti(7, [0:" + c + " 1:" + c + " 2:" + c + "], 3)";
}

TEST(ContinuousGenerationTest, SettingTheBoxRunsTheStartSequenceInOrder) {
  Rig rig;
  rig.goCheck.Toggle();
  // The order matters as much as the calls: the board is looked up before anything uses its index,
  // and the channels are at code 0 before the range is set and the engine started.
  EXPECT_THAT(rig.devices.calls,
              ElementsAre(kStartReload, kStartResolve, kZeros, kRange, kEngineStart));
  EXPECT_TRUE(rig.goCheck.Checked());
  EXPECT_TRUE(rig.genTime.Enabled());
  EXPECT_EQ(rig.generation.DeviceIndex(), kBoard);
  // Step holds the number of the next point to offer. Starting sets it to 1 and queues nothing;
  // the first point waits for a tick.
  EXPECT_EQ(rig.generation.Step(), 1);
  EXPECT_FALSE(rig.generation.Busy());
  EXPECT_THAT(rig.logMemo.lines, IsEmpty());
}

TEST(ContinuousGenerationTest, ClearingTheBoxStopsTheEngineAndZeroesTheChannels) {
  struct Row {
    std::uint32_t stopResult;
    std::vector<std::string> lines;
  };
  // The second row makes the stop fail with 7, which adds a log line but must not keep the box
  // set, the timer on or the channels away from 0.
  for (const Row& row : {Row{0, {}}, Row{7, {"Error 7 from Tervox_Stop."}}}) {
    SCOPED_TRACE(row.stopResult);
    Rig rig;
    rig.StartGeneration();
    rig.devices.stopResult = row.stopResult;
    rig.goCheck.Toggle();
    // The channels go to code 0 whatever the engine answered.
    EXPECT_THAT(rig.devices.calls, ElementsAre(kEngineStop, kZeros));
    EXPECT_EQ(rig.logMemo.lines, row.lines);
    EXPECT_FALSE(rig.genTime.Enabled());
    EXPECT_FALSE(rig.goCheck.Checked());
    EXPECT_FALSE(rig.generation.Busy());
  }
}

TEST(ContinuousGenerationTest, NoBoardLogsTheLastOsErrorAndCallsNothingElse) {
  Rig rig;
  rig.devices.resolveResult = kNoDeviceIndex;
  rig.devices.lastOsError = 19;
  // Clearing a real box may overwrite the thread's last error, so the reason must be read first.
  rig.goCheck.OnClick([&rig] {
    // This handler runs again, nested in the first click, when GoCheckClick clears the box. If the
    // error were read after that, the log would say Error 0 instead of Error 19.
    if (!rig.goCheck.Checked()) {
      rig.devices.lastOsError = 0;
    }
    rig.generation.GoCheckClick();
  });
  rig.goCheck.Toggle();
  // Without a board index there is nothing to zero or stop, so the transcript ends at the look-up.
  EXPECT_THAT(rig.devices.calls, ElementsAre(kStartReload, kStartResolve));
  EXPECT_THAT(rig.logMemo.lines, ElementsAre("Error 19 using diOnly."));
  EXPECT_FALSE(rig.goCheck.Checked());
  EXPECT_FALSE(rig.genTime.Enabled());
  EXPECT_EQ(rig.generation.DeviceIndex(), kNoDeviceIndex);
  EXPECT_FALSE(rig.generation.Busy());
}

TEST(ContinuousGenerationTest, FailedEngineStartLeavesTheChannelsAtZeroAndTheBoxClear) {
  Rig rig;
  rig.devices.startResult = 5;
  rig.goCheck.Toggle();
  // No Tervox_Stop follows a failed start. The channels were already zeroed before the range was
  // set, so they need no second write.
  EXPECT_THAT(rig.devices.calls,
              ElementsAre(kStartReload, kStartResolve, kZeros, kRange, kEngineStart));
  EXPECT_THAT(rig.logMemo.lines, ElementsAre("Error 5 from Tervox_Start."));
  EXPECT_FALSE(rig.goCheck.Checked());
  EXPECT_FALSE(rig.genTime.Enabled());
  // Still 0, because Step moves to 1 only once the engine has started.
  EXPECT_EQ(rig.generation.Step(), 0);
  EXPECT_FALSE(rig.generation.Busy());
}

// The codes have their top bit set, so signed formatting would show: 0x80000000 would print as
// -2147483648 and 0xFFFFFFFF as -1.
TEST(ContinuousGenerationTest, ErrorCodesAreShownAsUnsignedDecimal) {
  struct Row {
    const char* name;
    std::uint32_t code;
    std::function<void(Rig&, std::uint32_t)> fail;
    std::string line;
  };
  const std::vector<Row> rows = {
      {"board look-up", 0xFFFFFFFF,
       [](Rig& rig, std::uint32_t code) {
         // The look-up reports failure by its index alone and its code comes from the last OS
         // error; the other rows log the value the failing call itself returned.
         rig.devices.resolveResult = kNoDeviceIndex;
         rig.devices.lastOsError = code;
         rig.goCheck.Toggle();
       },
       "Error 4294967295 using diOnly."},
      {"engine start", 0x80000000,
       [](Rig& rig, std::uint32_t code) {
         rig.devices.startResult = code;
         rig.goCheck.Toggle();
       },
       "Error 2147483648 from Tervox_Start."},
      {"engine stop", 0xFFFFFFFF,
       [](Rig& rig, std::uint32_t code) {
         rig.StartGeneration();
         rig.devices.stopResult = code;
         rig.goCheck.Toggle();
       },
       "Error 4294967295 from Tervox_Stop."},
      {"queue", 0xFFFFFFFF,
       [](Rig& rig, std::uint32_t code) {
         rig.StartGeneration();
         rig.devices.queueDefault = code;
         rig.generation.GenTimeTimer();
       },
       "Error 4294967295 from Tervox_QueueMulti."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Rig rig;
    row.fail(rig, row.code);
    EXPECT_THAT(rig.logMemo.lines, ElementsAre(row.line));
  }
}

TEST(ContinuousGenerationTest, TopUpOffersPointsUntilTheQueueIsFull) {
  Rig rig;
  rig.StartGeneration();
  // One result is used up per offered point. Once the list is empty queueDefault answers, and
  // unless a test changes it that is the full-queue code, which ends the tick.
  rig.devices.queueResults = {0, 0, 0, kTervoxQueueFull};
  rig.generation.GenTimeTimer();
  // The point refused with 21 is the one offered first on the next tick.
  EXPECT_THAT(rig.devices.calls,
              ElementsAre(Queued(49151), Queued(32768), Queued(51551), Queued(32768)));
  // Three points were accepted, steps 1 to 3, so the refused step 4 remains the next one.
  // Advancing on a refusal would leave a gap in the pulse train.
  EXPECT_EQ(rig.generation.Step(), 4);

  rig.devices.calls.clear();
  rig.generation.GenTimeTimer();
  EXPECT_THAT(rig.devices.calls, ElementsAre(Queued(32768)));
  EXPECT_EQ(rig.generation.Step(), 4);
  // queuedCodes holds accepted points only, while calls also holds both refused offers of step 4.
  EXPECT_THAT(rig.devices.queuedCodes, ElementsAre(49151, 32768, 51551));
  EXPECT_THAT(rig.logMemo.lines, IsEmpty());
  EXPECT_TRUE(rig.goCheck.Checked());
  EXPECT_TRUE(rig.genTime.Enabled());
}

TEST(ContinuousGenerationTest, StepsOneToSixteenQueueOnePulseCycle) {
  Rig rig;
  rig.StartGeneration();
  rig.devices.queueResults.assign(16, kTervoxOk);
  rig.generation.GenTimeTimer();
  // Even steps give the base code 32768. Odd steps rise from 49151 at step 1 to 65535 at step 9
  // and fall back to 51551 at step 15, so step 17 repeats step 1.
  const std::vector<std::uint16_t> codes = {49151, 32768, 51551, 32768, 57343, 32768, 63136, 32768,
                                            65535, 32768, 63136, 32768, 57343, 32768, 51551, 32768};
  std::vector<std::string> expected;
  for (const std::uint16_t code : codes) {
    expected.push_back(Queued(code));
  }
  expected.push_back(Queued(49151));  // step 17 refused by the full queue
  EXPECT_EQ(rig.devices.calls, expected);
  EXPECT_EQ(rig.generation.Step(), 17);
}

TEST(ContinuousGenerationTest, StepWrapsFrom255ToZero) {
  Rig rig;
  rig.StartGeneration();
  // The 254 accepted points take Step from 1 to 255; the offer of step 255 then meets the default
  // full queue and leaves it there.
  rig.devices.queueResults.assign(254, kTervoxOk);  // steps 1 to 254
  rig.generation.GenTimeTimer();
  ASSERT_EQ(rig.generation.Step(), 255);

  rig.devices.calls.clear();
  rig.devices.queueResults = {0, 0, kTervoxQueueFull};
  rig.generation.GenTimeTimer();
  // Steps 255, 0 and 1 in turn. As 256 is a multiple of the 16-step cycle, the wrap causes no
  // jump: 255 gives the code of step 15, 0 that of step 16, and 1 starts the next pulse.
  EXPECT_THAT(rig.devices.calls, ElementsAre(Queued(51551), Queued(32768), Queued(49151)));
  EXPECT_EQ(rig.generation.Step(), 1);
}

TEST(ContinuousGenerationTest, QueueErrorIsLoggedOnceAndStopsGeneration) {
  Rig rig;
  rig.StartGeneration();
  rig.devices.queueResults = {0, 0, 9};
  rig.generation.GenTimeTimer();
  // Any answer other than success or full ends the tick at once, and the stop sequence runs within
  // that same tick.
  EXPECT_THAT(rig.devices.calls,
              ElementsAre(Queued(49151), Queued(32768), Queued(51551), kEngineStop, kZeros));
  EXPECT_THAT(rig.logMemo.lines, ElementsAre("Error 9 from Tervox_QueueMulti."));
  EXPECT_FALSE(rig.genTime.Enabled());
  EXPECT_FALSE(rig.goCheck.Checked());
  EXPECT_FALSE(rig.generation.Busy());
  // The failed point is not counted and stopping does not reset Step; the next start does.
  EXPECT_EQ(rig.generation.Step(), 3);

  // A tick that was already pending finds the timer off and does nothing.
  rig.devices.calls.clear();
  rig.generation.GenTimeTimer();
  EXPECT_THAT(rig.devices.calls, IsEmpty());
  EXPECT_THAT(rig.logMemo.lines, ElementsAre("Error 9 from Tervox_QueueMulti."));

  // Setting the box again starts afresh from step 1.
  rig.goCheck.Toggle();
  EXPECT_THAT(rig.devices.calls,
              ElementsAre(kStartReload, kStartResolve, kZeros, kRange, kEngineStart));
  EXPECT_EQ(rig.generation.Step(), 1);
  EXPECT_TRUE(rig.genTime.Enabled());
  rig.devices.calls.clear();
  rig.devices.queueResults = {0};
  rig.generation.GenTimeTimer();
  EXPECT_THAT(rig.devices.calls, ElementsAre(Queued(49151), Queued(32768)));
}

TEST(ContinuousGenerationTest, QueueErrorWithAFailingStopLogsBothInOrder) {
  Rig rig;
  rig.StartGeneration();
  // With no queueResults set, the very first offer fails. The queue error must be logged before
  // the stop is tried, or the two lines would swap.
  rig.devices.queueDefault = 9;
  rig.devices.stopResult = 8;
  rig.generation.GenTimeTimer();
  EXPECT_THAT(rig.devices.calls, ElementsAre(Queued(49151), kEngineStop, kZeros));
  EXPECT_THAT(rig.logMemo.lines,
              ElementsAre("Error 9 from Tervox_QueueMulti.", "Error 8 from Tervox_Stop."));
  EXPECT_FALSE(rig.genTime.Enabled());
  EXPECT_FALSE(rig.goCheck.Checked());
}

TEST(ContinuousGenerationTest, WhileBusyChangingTheBoxChangesOnlyTheBox) {
  Rig rig;
  // Busy is the guard that GoCheckClick checks first, so code that sets the box itself can hold it
  // to keep the click from starting or stopping the engine.
  rig.generation.SetBusy(true);
  rig.goCheck.SetChecked(true);
  EXPECT_FALSE(rig.genTime.Enabled());
  rig.goCheck.SetChecked(false);
  EXPECT_THAT(rig.devices.calls, IsEmpty());
  EXPECT_TRUE(rig.generation.Busy());

  rig.generation.SetBusy(false);
  rig.StartGeneration();
  rig.generation.SetBusy(true);
  rig.goCheck.SetChecked(false);
  EXPECT_THAT(rig.devices.calls, IsEmpty());
  // The box is clear but generation still runs: the guarded click was ignored, not put off until
  // later.
  EXPECT_TRUE(rig.genTime.Enabled());
  EXPECT_THAT(rig.logMemo.lines, IsEmpty());
  EXPECT_TRUE(rig.generation.Busy());
}

// Every way generation ends leaves the box clear, so clearing it again (the cycle ending, the
// window closing) must find nothing to stop.
TEST(ContinuousGenerationTest, ClearingAClearBoxDoesNothing) {
  struct Row {
    const char* name;
    std::function<void(Rig&)> before;
  };
  const std::vector<Row> rows = {
      {"never started", [](Rig&) {}},
      {"no board",
       [](Rig& rig) {
         rig.devices.resolveResult = kNoDeviceIndex;
         rig.goCheck.Toggle();
       }},
      {"engine start failed",
       [](Rig& rig) {
         rig.devices.startResult = 5;
         rig.goCheck.Toggle();
       }},
      {"stopped",
       [](Rig& rig) {
         rig.StartGeneration();
         rig.goCheck.Toggle();
       }},
      {"queue error",
       [](Rig& rig) {
         rig.StartGeneration();
         rig.devices.queueDefault = 9;
         rig.generation.GenTimeTimer();
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Rig rig;
    row.before(rig);
    ASSERT_FALSE(rig.goCheck.Checked());
    // Copies, since each row leaves its own calls and lines behind; the test asks only that
    // nothing is added to them.
    const auto calls = rig.devices.calls;
    const auto lines = rig.logMemo.lines;
    rig.goCheck.SetChecked(false);
    rig.generation.GenTimeTimer();
    EXPECT_EQ(rig.devices.calls, calls);
    EXPECT_EQ(rig.logMemo.lines, lines);
    EXPECT_FALSE(rig.genTime.Enabled());
  }
}

TEST(ContinuousGenerationTest, TickWhileTheTimerIsOffDoesNothing) {
  Rig rig;
  rig.generation.GenTimeTimer();
  EXPECT_THAT(rig.devices.calls, IsEmpty());

  // The second half repeats the check after a full start and stop, when a valid board index is
  // still held and only the timer being off prevents an offer.
  rig.StartGeneration();
  rig.goCheck.Toggle();
  rig.devices.calls.clear();
  rig.generation.GenTimeTimer();
  EXPECT_THAT(rig.devices.calls, IsEmpty());
  EXPECT_THAT(rig.logMemo.lines, IsEmpty());
}

// A log whose append fails, as a platform control may.
class ThrowingLog final : public controls::Log {
 public:
  // Lines are logged only on errors, so this throws on the failure paths alone and leaves a
  // successful start untouched.
  void AppendLine(std::string_view /*line*/) override { throw std::runtime_error("log failed"); }
};

TEST(ContinuousGenerationTest, BusyIsPutBackWhenAControlThrows) {
  struct Row {
    const char* name;
    // Takes the library and the switch rather than a Rig, whose log accepts lines; the parts are
    // wired by hand below around ThrowingLog.
    std::function<void(test_support::ScriptedDeviceLibrary&, test_support::FakeSwitch&)> fail;
  };
  const std::vector<Row> rows = {
      {"start",
       [](test_support::ScriptedDeviceLibrary& devices, test_support::FakeSwitch& goCheck) {
         devices.startResult = 5;
         goCheck.SetChecked(true);
       }},
      {"stop",
       [](test_support::ScriptedDeviceLibrary& devices, test_support::FakeSwitch& goCheck) {
         goCheck.SetChecked(true);
         // Set after the start has succeeded, so the exception comes from the stop path.
         devices.stopResult = 5;
         goCheck.SetChecked(false);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test_support::ScriptedDeviceLibrary devices;
    test_support::FakeSwitch goCheck;
    test_support::FakeTimer genTime;
    ThrowingLog logMemo;
    ContinuousGeneration generation{devices, goCheck, genTime, logMemo};
    goCheck.OnClick([&generation] { generation.GoCheckClick(); });
    // The exception passes from AppendLine through GoCheckClick and the switch to the test, so
    // Busy must be restored during unwinding, not by a statement at the end of the handler.
    EXPECT_THROW(row.fail(devices, goCheck), std::runtime_error);
    EXPECT_FALSE(generation.Busy());

    // The guard is free again: the next change of the box runs the click handling.
    devices.startResult = kTervoxOk;
    devices.calls.clear();
    // Clearing first makes the next line a real change, whichever state the exception left the box
    // in.
    goCheck.SetChecked(false);
    goCheck.SetChecked(true);
    EXPECT_TRUE(genTime.Enabled());
    // Only the last call is compared, as clearing the box may have added a stop before it. The
    // index is 0 because no look-up result was set here.
    EXPECT_EQ(devices.calls.back(), "Tervox_Start(0, 2.5, 25)");
  }
}

}  // namespace
