// The Continuous switch over ImportedDeviceLibrary, as the program runs it: every call goes
// through the imported functions into the AIOUSB and Tervox libraries beside the test, and a failed
// look-up reaches the log with the reason the operating system's last error holds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "continuous_generation.h"
#include "device_library.h"
#include "fake_controls.h"
#include "process_board.h"
#include "process_environment.h"

#if defined(_WIN32)
#include "board_libraries.h"
#endif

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
    test_support::SetEnvironment("SIMBOARD_ABSENT", absent);
    test_support::ClearEnvironment("SIMBOARD_FAIL_START");
    test_support::ClearEnvironment("SIMBOARD_FAIL_STOP");
    test_support::ClearEnvironment("SIMBOARD_FAIL_QUEUE");
    test_support::ClearEnvironment("SIMBOARD_TRACE");
    goCheck.OnClick([this] { generation.GoCheckClick(); });
#if defined(_WIN32)
    // As the program does first: the calls bound before any is made.
    EXPECT_THAT(BindBoardLibraries(), IsEmpty());
#endif
  }

  ImportedDeviceLibrary devices;
  test_support::FakeSwitch goCheck;
  test_support::FakeTimer genTime;
  test_support::FakeLog logMemo;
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

// The event names of the trace's lines ("<t_us>,<event>,<a>,<b>,<c>"), with their fields.
std::vector<std::string> TraceEvents(const std::string& path) {
  std::ifstream trace(path);
  std::vector<std::string> events;
  for (std::string line; std::getline(trace, line);) {
    events.push_back(line.substr(line.find(',') + 1));
  }
  return events;
}

// The process ends by exit with the window never destroyed, as Qt ends it when its X connection
// breaks: the exit hook stops a running engine and zeroes the channels, before the board's library
// is torn down (the trace is written out then), and adds nothing once generation is off.
TEST(ImportedGenerationTest, ExitStopsARunningEngineAndNothingElse) {
  // Each exit in a process of its own, whose board is made afresh with the trace set below.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Row {
    const char* name;
    bool stopFirst;
  };
  for (const Row& row : {Row{"generating", false}, Row{"stopped before", true}}) {
    SCOPED_TRACE(row.name);
    const std::string trace =
        testing::TempDir() + "exit_hook_" + std::to_string(row.stopFirst) + ".trace";
    std::remove(trace.c_str());
    EXPECT_EXIT(
        {
          ImportedRig rig("0");
          test_support::SetEnvironment("SIMBOARD_TRACE", trace.c_str());
          rig.goCheck.Toggle();
          rig.generation.GenTimeTimer();
          if (row.stopFirst) {
            rig.goCheck.Toggle();
          }
          std::exit(3);
        },
        testing::ExitedWithCode(3), "");
    const std::vector<std::string> events = TraceEvents(trace);
    EXPECT_THAT(events, testing::Contains(testing::StartsWith("point,")));
    // One stop, either the exit hook's or the switch's, and the channels at 0 last.
    EXPECT_EQ(std::count(events.begin(), events.end(), "stop,,,"), 1);
    // No ASSERT: the body runs in each death test's own process too, up to its statement.
    const auto tail = events.end() - std::min<std::ptrdiff_t>(std::ssize(events), 2);
    EXPECT_THAT(std::vector(tail, events.end()), ElementsAre("stop,,,", "direct,0,0,0"));
    std::remove(trace.c_str());
  }
}

}  // namespace
