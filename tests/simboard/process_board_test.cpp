// The process's one board behind the two libraries' exported calls: whole under calls from many
// threads at once, a trace that a process killed outright leaves behind up to shortly before its
// end, and a malformed setting reported once on standard error.
#include "process_board.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <csignal>
#endif

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "process_environment.h"

namespace {

using namespace std::chrono_literals;

// A file of this build's own, so that builds running side by side never share one.
std::string PathOf(const char* name) {
  return std::string(TRACE_DIRECTORY) + "/" + name;
}

// The board of the process is made at its first call, from the environment set here.
void SetUpBoard(const std::string& tracePath) {
  test_support::SetEnvironment("SIMBOARD_ABSENT", "0");
  test_support::ClearEnvironment("SIMBOARD_FAIL_START");
  test_support::ClearEnvironment("SIMBOARD_FAIL_STOP");
  test_support::ClearEnvironment("SIMBOARD_FAIL_QUEUE");
  test_support::SetEnvironment("SIMBOARD_TRACE", tracePath.c_str());
  std::remove(tracePath.c_str());
}

struct TraceLine {
  std::int64_t us = 0;
  std::string event;
  std::array<std::string, 3> fields;
};

// Every line of the trace, or a failure naming the first that is not of the trace's form.
std::vector<TraceLine> ReadTrace(const std::string& path) {
  std::ifstream file(path);
  std::vector<TraceLine> lines;
  for (std::string text; std::getline(file, text);) {
    std::vector<std::string> parts(1);
    for (const char character : text) {
      if (character == ',') {
        parts.emplace_back();
      } else {
        parts.back() += character;
      }
    }
    const std::string& us = parts.front();
    const bool whole =
        parts.size() == 5 && !us.empty() && us.find_first_not_of("0123456789") == std::string::npos;
    EXPECT_TRUE(whole) << "not a trace line: \"" << text << "\"";
    if (!whole) {
      break;
    }
    TraceLine line;
    line.event = parts[1];
    line.fields = {parts[2], parts[3], parts[4]};
    line.us = std::stoll(us);
    lines.push_back(line);
  }
  return lines;
}

using Point = std::array<ChannelValue, 3>;

Point PointOf(std::uint16_t code) {
  return {{{0, code}, {1, code}, {2, code}}};
}

TEST(ProcessBoardTest, CallsFromManyThreadsAtOnceKeepTheBoardWhole) {
  const std::string path = PathOf("process_board_threads.trace");
  SetUpBoard(path);
  // A point every 10 µs from a queue of 100: the board plays while the threads feed it.
  ASSERT_EQ(Tervox_Start(simboard::kBoardIndex, 0.01, 100), kTervoxOk);

  // Each feeder queues its own numbered points, codes feeder * kPerFeeder + n, and writes the
  // channels directly now and then; one more thread looks the board up and sets the range.
  constexpr std::uint16_t kFeeders = 3;
  constexpr std::uint16_t kPerFeeder = 4000;
  std::atomic<std::uint64_t> taken{0};
  std::atomic<bool> feeding{true};
  std::vector<std::thread> threads;
  for (std::uint16_t feeder = 0; feeder < kFeeders; ++feeder) {
    threads.emplace_back([feeder, &taken] {
      for (std::uint16_t n = 0; n < kPerFeeder;) {
        const Point point = PointOf(static_cast<std::uint16_t>(feeder * kPerFeeder + n));
        const std::uint32_t answer = Tervox_QueueMulti(simboard::kBoardIndex, point.data(), 3);
        if (answer == kTervoxOk) {
          ++n;
          ++taken;
        } else {
          ASSERT_EQ(answer, kTervoxQueueFull);
          std::this_thread::yield();
        }
        if (n % 500 == 0) {
          const Point direct = PointOf(static_cast<std::uint16_t>(60000 + feeder));
          ASSERT_EQ(DACMultiDirect(simboard::kBoardIndex, direct.data(), 3), 0U);
        }
      }
    });
  }
  threads.emplace_back([&feeding] {
    while (feeding) {
      AIOUSB_ReloadDeviceLinks();
      ASSERT_EQ(ResolveDeviceIndex(diOnly), simboard::kBoardIndex);
      ASSERT_EQ(DACSetBoardRange(simboard::kBoardIndex, 1), 0U);
    }
  });
  for (std::uint16_t feeder = 0; feeder < kFeeders; ++feeder) {
    threads[feeder].join();
  }
  feeding = false;
  threads.back().join();

  // Every point taken has played or still waits, none twice.
  const simboard::SimulatedBoard& board = simboard::ProcessBoard();
  EXPECT_EQ(board.PointsPlayed() + board.QueueLength(), taken.load());
  EXPECT_EQ(taken.load(), std::uint64_t{kFeeders} * kPerFeeder);
  ASSERT_EQ(Tervox_Stop(simboard::kBoardIndex), kTervoxOk);  // plays what is due first
  const std::uint64_t played = board.PointsPlayed();

  // The trace: whole lines in time order, each point and each direct write whole, and each
  // feeder's points played in the order it queued them, with none left out.
  std::array<std::size_t, kFeeders> nextOf{};
  std::uint64_t points = 0;
  std::int64_t last = 0;
  for (const TraceLine& line : ReadTrace(path)) {
    ASSERT_GE(line.us, last) << line.event;
    last = line.us;
    if (line.event == "point" || line.event == "direct") {
      ASSERT_EQ(line.fields[0], line.fields[1]) << line.us;
      ASSERT_EQ(line.fields[0], line.fields[2]) << line.us;
    }
    if (line.event == "point") {
      const auto code = static_cast<std::size_t>(std::stoul(line.fields[0]));
      const std::size_t feeder = code / kPerFeeder;
      ASSERT_LT(feeder, kFeeders) << code;
      ASSERT_EQ(code % kPerFeeder, nextOf[feeder]) << "feeder " << feeder;
      ++nextOf[feeder];
      ++points;
    }
  }
  EXPECT_EQ(points, played);
  std::remove(path.c_str());
}

// What a process killed outright leaves: the feed of the program, a tick every 15 ms, for about
// 450 ms; then the time of its last call since just before its start is written down, and the
// process ends at once, with nothing run at its exit.
[[noreturn]] void FeedThenDieOutright(const std::string& notePath) {
  const auto before = std::chrono::steady_clock::now();
  if (Tervox_Start(simboard::kBoardIndex, 2.5, 25) != kTervoxOk) {
    std::exit(1);
  }
  std::uint16_t code = 0;
  std::chrono::microseconds lastCall{0};
  while (lastCall < 450ms) {
    while (Tervox_QueueMulti(simboard::kBoardIndex, PointOf(code).data(), 3) == kTervoxOk) {
      ++code;
    }
    lastCall = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - before);
    std::this_thread::sleep_for(15ms);
  }
  {
    std::ofstream note(notePath, std::ios::trunc);
    note << lastCall.count() << '\n';
  }
#if defined(_WIN32)
  TerminateProcess(GetCurrentProcess(), 9);
#else
  std::raise(SIGKILL);
#endif
  std::abort();
}

TEST(ProcessBoardTest, AProcessKilledOutrightLeavesItsTraceUpToItsLastHundredMilliseconds) {
  const std::string path = PathOf("process_board_killed.trace");
  const std::string notePath = PathOf("process_board_killed.note");
  SetUpBoard(path);
  // A process of its own, re-run from the start, so that its board is made there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
#if defined(_WIN32)
  EXPECT_EXIT(FeedThenDieOutright(notePath), testing::ExitedWithCode(9), "");
#else
  EXPECT_EXIT(FeedThenDieOutright(notePath), testing::KilledBySignal(SIGKILL), "");
#endif
  std::ifstream note(notePath);
  std::int64_t lastCallUs = 0;
  ASSERT_TRUE(note >> lastCallUs);
  ASSERT_GE(lastCallUs, 450'000);

  const std::vector<TraceLine> lines = ReadTrace(path);
  ASSERT_FALSE(lines.empty());
  ASSERT_EQ(lines.front().event, "start");
  // The last call's lines may have waited up to the hand-over interval; everything before is in
  // the file (10 ms for reading the clock after that call).
  const std::int64_t covered = lines.back().us - lines.front().us;
  EXPECT_GE(covered, lastCallUs - 100'000 - 10'000)
      << "the file ends " << covered << " µs after the start, the last call came " << lastCallUs
      << " µs after it";
  std::remove(path.c_str());
  std::remove(notePath.c_str());
}

// Looks the board up time and again, as a host polling for it does, with standard error sent to
// the file at `stderrPath`; SIMBOARD_ABSENT changes to another malformed value halfway.
[[noreturn]] void LookUpTimeAndAgain(const std::string& stderrPath) {
  if (std::freopen(stderrPath.c_str(), "w", stderr) == nullptr) {
    std::exit(2);
  }
  for (const char* absent : {"yes", "2"}) {
    test_support::SetEnvironment("SIMBOARD_ABSENT", absent);
    for (int lookUp = 0; lookUp < 5; ++lookUp) {
      AIOUSB_ReloadDeviceLinks();
      ResolveDeviceIndex(diOnly);
    }
  }
  std::fflush(stderr);
  std::exit(0);
}

TEST(ProcessBoardTest, AMalformedSettingIsReportedOnceHoweverOftenTheBoardIsLookedUp) {
  const std::string path = PathOf("process_board_stderr.txt");
  std::remove(path.c_str());
  SetUpBoard("");  // no trace
  // Read afresh at every look-up along with SIMBOARD_ABSENT, though only the first reading counts.
  test_support::SetEnvironment("SIMBOARD_FAIL_STOP", "0");
  // A process of its own, so that its board is made there, from this environment.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(LookUpTimeAndAgain(path), testing::ExitedWithCode(0), "");
  test_support::ClearEnvironment("SIMBOARD_FAIL_STOP");

  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    lines.push_back(line);
  }
  using testing::HasSubstr;
  EXPECT_THAT(lines, testing::ElementsAre(HasSubstr("SIMBOARD_ABSENT=\"yes\""),
                                          HasSubstr("SIMBOARD_FAIL_STOP=\"0\""),
                                          HasSubstr("SIMBOARD_ABSENT=\"2\"")));
  file.close();
  std::remove(path.c_str());
}

}  // namespace
