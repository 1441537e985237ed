// The fault matrix: each outside call fails in turn at each point where the program makes it, with
// an ordinary code, 21 where it does not mean "queue full", and codes with the top bit set. Every
// row drives the real Continuous switch on a scripted board, by hand or through the real start and
// stop cycle, and checks the log, the state it ends in and every call that was made.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "continuous_generation.h"
#include "fake_window.h"
#include "scripted_device_library.h"
#include "start_stop_cycle.h"

namespace {

constexpr std::uint32_t kBoard = 7;
// GenTime ticks in one StartStopTime interval of simulated time.
constexpr int kGenTicksPerSecond = static_cast<int>(kStartStopInterval / kGenInterval);
// A queue error that comes before the fault under test in one row.
constexpr std::uint32_t kEarlierQueueError = 9;

// The real Continuous switch and the real cycle on fake controls and a scripted board, with short
// phases (1 s inactive, 2 s active) and a clock driven by hand.
struct Rig : test_support::ScriptedBoard, test_support::FakeWindow {
  Rig() : FakeWindow(devices, "2", "1") {
    devices.resolveResult = kBoard;
    // Tick 1 takes three points, tick 2 two, tick 3 one and then gets queueDefault: the full
    // queue's 21 unless a row makes the engine fail there.
    devices.queueResults = {0, 0, 0, kTervoxQueueFull, 0, 0, kTervoxQueueFull, 0};
  }

  // Each simulated second runs its GenTime ticks, then the StartStopTime tick; a disabled timer's
  // tick does nothing.
  void RunSeconds(int seconds) {
    for (int second = 0; second < seconds; ++second) {
      for (int tick = 0; tick < kGenTicksPerSecond; ++tick) {
        generation.GenTimeTimer();
      }
      cycle.StartStopTimeTimer();
    }
  }
};

const std::string kReload = "AIOUSB_ReloadDeviceLinks()";
const std::string kResolve = "ResolveDeviceIndex(4294967293)";
const std::string kZeros = "DACMultiDirect(7, [0:0 1:0 2:0], 3)";
const std::string kRange = "DACSetBoardRange(7, 1)";
const std::string kEngineStart = "Tervox_Start(7, 2.5, 25)";
const std::string kEngineStop = "Tervox_Stop(7)";

// A failure code and how the log must show it: unsigned decimal, written out here by hand.
struct Code {
  std::uint32_t value;
  std::string_view shown;
};
constexpr Code kNotFull{kTervoxQueueFull, "21"};
constexpr Code kTopBit{0x80000000U, "2147483648"};
constexpr Code kAllOnes{0xFFFFFFFFU, "4294967295"};

// One place where an outside call fails, what it must leave behind, and the codes it fails with.
struct FaultPoint {
  std::string_view name;
  void (*inject)(test_support::ScriptedDeviceLibrary& devices, std::uint32_t code);
  std::string_view suffix;                // of the one line this failure logs
  std::vector<std::string> earlierLines;  // logged before it, by an earlier failure
  std::vector<std::string> calls;         // every call besides Tervox_QueueMulti, in order
  std::uint8_t step;                      // Step at the end: the point that failed, if one did
  std::size_t accepted;                   // points the engine took
  std::vector<Code> codes;
};

const std::vector<FaultPoint>& FaultPoints() {
  static const std::vector<FaultPoint> points = {
      {"NoBoard",
       [](test_support::ScriptedDeviceLibrary& devices, std::uint32_t code) {
         devices.resolveResult = kNoDeviceIndex;
         devices.lastOsError = code;
       },
       " using diOnly.",
       {},
       {kReload, kResolve},  // nothing reaches the board
       0,
       0,
       {{19, "19"}, {0, "0"}, kTopBit, kAllOnes}},
      {"EngineStart",
       [](test_support::ScriptedDeviceLibrary& devices, std::uint32_t code) {
         devices.startResult = code;
       },
       " from Tervox_Start.",
       {},
       {kReload, kResolve, kZeros, kRange, kEngineStart},  // channels already at 0, not undone
       0,
       0,
       {{5, "5"}, kNotFull, kTopBit, kAllOnes}},
      {"FirstQueue",
       [](test_support::ScriptedDeviceLibrary& devices, std::uint32_t code) {
         devices.queueResults.clear();
         devices.queueDefault = code;
       },
       " from Tervox_QueueMulti.",
       {},
       {kReload, kResolve, kZeros, kRange, kEngineStart, kEngineStop, kZeros},
       1,
       0,
       {{9, "9"}, kTopBit, kAllOnes}},
      {"LaterQueue",
       [](test_support::ScriptedDeviceLibrary& devices, std::uint32_t code) {
         devices.queueDefault = code;
       },
       " from Tervox_QueueMulti.",
       {},
       {kReload, kResolve, kZeros, kRange, kEngineStart, kEngineStop, kZeros},
       7,
       6,
       {{9, "9"}, kTopBit, kAllOnes}},
      {"EngineStop",
       [](test_support::ScriptedDeviceLibrary& devices, std::uint32_t code) {
         devices.stopResult = code;
       },
       " from Tervox_Stop.",
       {},
       {kReload, kResolve, kZeros, kRange, kEngineStart, kEngineStop, kZeros},
       7,
       6,
       {{8, "8"}, kNotFull, kTopBit, kAllOnes}},
      {"EngineStopAfterQueueError",
       [](test_support::ScriptedDeviceLibrary& devices, std::uint32_t code) {
         devices.queueDefault = kEarlierQueueError;
         devices.stopResult = code;
       },
       " from Tervox_Stop.",
       {"Error 9 from Tervox_QueueMulti."},
       {kReload, kResolve, kZeros, kRange, kEngineStart, kEngineStop, kZeros},
       7,
       6,
       {{8, "8"}, kNotFull, kTopBit, kAllOnes}},
  };
  return points;
}

// Who switches generation on and off: the user with the Continuous box (on, two seconds, off), or
// the cycle (one inactive second, two active seconds, then the user clears Start & Stop).
enum class Driver { kUser, kCycle };

struct Row {
  const FaultPoint* point;
  Code code;
  Driver driver;
};

std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (const FaultPoint& point : FaultPoints()) {
    for (const Code& code : point.codes) {
      for (const Driver driver : {Driver::kUser, Driver::kCycle}) {
        rows.push_back({&point, code, driver});
      }
    }
  }
  return rows;
}

std::string RowName(const Row& row) {
  return std::string(row.point->name) + "Code" + std::string(row.code.shown) +
         (row.driver == Driver::kUser ? "ByUser" : "ByCycle");
}

// Names the row in place of its bytes.
void PrintTo(const Row& row, std::ostream* out) {
  *out << RowName(row);
}

class FaultMatrixTest : public testing::TestWithParam<Row> {};

TEST_P(FaultMatrixTest, FailureIsLoggedOnceAndLeavesTheBoardSafe) {
  const Row& row = GetParam();
  const FaultPoint& point = *row.point;
  Rig rig;
  point.inject(rig.devices, row.code.value);

  if (row.driver == Driver::kUser) {
    rig.goCheck.Toggle();
    rig.RunSeconds(2);
    if (rig.goCheck.Checked()) {
      rig.goCheck.Toggle();
    }
  } else {
    rig.startStopCheck.Toggle();
    rig.RunSeconds(3);
    rig.startStopCheck.SetChecked(false);
  }

  std::vector<std::string> lines = point.earlierLines;
  lines.push_back("Error " + std::string(row.code.shown) + std::string(point.suffix));
  EXPECT_EQ(rig.logMemo.lines, lines);
  EXPECT_EQ(rig.devices.CallsBesidesQueue(), point.calls);
  EXPECT_FALSE(rig.goCheck.Checked());
  EXPECT_FALSE(rig.genTime.Enabled());
  EXPECT_FALSE(rig.generation.Busy());
  EXPECT_EQ(rig.generation.Step(), point.step);
  EXPECT_EQ(rig.devices.queuedCodes.size(), point.accepted);
  if (row.driver == Driver::kCycle) {
    EXPECT_FALSE(rig.startStopCheck.Checked());
    EXPECT_FALSE(rig.startStopTime.Enabled());
    EXPECT_TRUE(rig.activeEdit.enabled);
    EXPECT_TRUE(rig.inactiveEdit.enabled);
    EXPECT_EQ(rig.startStopLabel.text, "");
  }

  // Never a flood: a further minute of ticks makes no call and adds no line.
  const std::vector<std::string> calls = rig.devices.calls;
  rig.RunSeconds(60);
  EXPECT_EQ(rig.devices.calls, calls);
  EXPECT_EQ(rig.logMemo.lines, lines);
}

// Rows are named by PrintTo, which both the failure messages and ctest's test names show.
INSTANTIATE_TEST_SUITE_P(EveryOutsideCall, FaultMatrixTest, testing::ValuesIn(Rows()));

}  // namespace
