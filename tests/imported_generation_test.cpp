// The Continuous switch over ImportedDeviceLibrary, as the program runs it: every call goes
// through the imported functions into the AIOUSB and Tervox libraries beside the test, and a failed
// look-up reaches the log with the reason the operating system's last error holds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "continuous_generation.h"
#include "device_library.h"
#include "fake_controls.h"
#include "process_board.h"
#include "process_environment.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What the user reads with no board attached: ERROR_DEVICE_NOT_CONNECTED on Windows, ENODEV on
// Linux.
#if defined(_WIN32)
constexpr const char* kNoBoardLine = "Error 1167 using diOnly.";
#else
constexpr const char* kNoBoardLine = "Error 19 using diOnly.";
#endif

// The board of the process is made at its first use, so a test sets the environment first.
struct ImportedRig {
  explicit ImportedRig(const char* absent) {
    fakes::SetEnvironment("SIMBOARD_ABSENT", absent);
    fakes::ClearEnvironment("SIMBOARD_FAIL_START");
    fakes::ClearEnvironment("SIMBOARD_FAIL_STOP");
    fakes::ClearEnvironment("SIMBOARD_FAIL_QUEUE");
    fakes::ClearEnvironment("SIMBOARD_TRACE");
    goCheck.OnClick([this] { generation.GoCheckClick(); });
  }

  ImportedDeviceLibrary devices;
  fakes::FakeSwitch goCheck;
  fakes::FakeTimer genTime;
  fakes::FakeLog logMemo;
  ContinuousGeneration generation{devices, goCheck, genTime, logMemo};
};

TEST(ImportedGenerationTest, NoBoardLogsTheOperatingSystemsReasonAndClearsTheBox) {
  ImportedRig rig("1");
  rig.goCheck.Toggle();
  EXPECT_THAT(rig.logMemo.lines, ElementsAre(kNoBoardLine));
  EXPECT_FALSE(rig.goCheck.Checked());
  EXPECT_FALSE(rig.genTime.Enabled());
}

TEST(ImportedGenerationTest, StartsFillsTheEnginesQueueAndStops) {
  ImportedRig rig("0");
  // The one board that both libraries answer from, as they left it after their last call.
  const simboard::SimulatedBoard& board = simboard::ProcessBoard();

  rig.goCheck.Toggle();
  ASSERT_TRUE(rig.genTime.Enabled());
  EXPECT_TRUE(board.Running());
  EXPECT_EQ(board.Range(), 1U);
  rig.generation.GenTimeTimer();
  EXPECT_EQ(board.QueueLength(), 25U);  // offered until the engine answered 21

  rig.goCheck.Toggle();
  EXPECT_FALSE(board.Running());
  EXPECT_THAT(board.Outputs(), ElementsAre(0, 0, 0, 0));
  EXPECT_THAT(rig.logMemo.lines, IsEmpty());
}

}  // namespace
