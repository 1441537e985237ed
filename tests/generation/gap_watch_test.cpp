// Gaps in the output: the watch held against the simulated board, which records every empty slot,
// and the lines that tell of them held against a plain model of the log's rate.
#include "gap_watch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "device_calls.h"
#include "fake_clock.h"
#include "fake_window.h"
#include "simulated_board.h"
#include "simulated_device_library.h"

namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr nanoseconds kPoint = 2500us;

// What a line about gaps tells: how many, and the length of the one or of the longest.
struct Told {
  std::uint64_t gaps = 0;
  long long ms = 0;
  bool one = false;  // a line about one gap, rather than of gaps counted
};

Told Read(const std::string& line) {
  const auto whole = [&](int end) { return end == static_cast<int>(line.size()); };
  long long ms = 0;
  unsigned long long count = 0;
  long long seconds = 0;
  int end = 0;
  if (std::sscanf(line.c_str(), "No output for about %lld ms.%n", &ms, &end) == 1 && whole(end)) {
    return {.gaps = 1, .ms = ms, .one = true};
  }
  end = 0;
  if (std::sscanf(line.c_str(), "%llu gaps in %lld s, max %lld ms.%n", &count, &seconds, &ms,
                  &end) == 3 &&
      whole(end) && count > 1) {
    return {.gaps = count, .ms = ms, .one = false};
  }
  end = 0;
  if (std::sscanf(line.c_str(), "1 gap in %lld s: %lld ms.%n", &seconds, &ms, &end) == 2 &&
      whole(end)) {
    return {.gaps = 1, .ms = ms, .one = false};
  }
  ADD_FAILURE() << "not a line about gaps: " << line;
  return {};
}

TEST(GapLinesTest, SaysHowLongInWholeMilliseconds) {
  struct Row {
    const char* name;
    nanoseconds length;
    const char* line;
  };
  const Row rows[] = {
      {"whole", 58ms, "No output for about 58 ms."},
      {"rounded up", 57'600us, "No output for about 58 ms."},
      {"rounded down", 57'400us, "No output for about 57 ms."},
      {"never zero", 400us, "No output for about 1 ms."},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(gaps::GapLines::GapLine(row.length), row.line) << row.name;
  }
}

TEST(GapLinesTest, CountsWhatFollowsWithinTenSecondsIntoOneLine) {
  gaps::GapLines lines;
  EXPECT_EQ(lines.Found(100s, 58ms), gaps::GapLines::GapLine(58ms));
  EXPECT_EQ(lines.Found(101s, 20ms), std::nullopt);
  EXPECT_EQ(lines.Found(105s, 73ms), std::nullopt);
  EXPECT_EQ(lines.Due(109'900ms), std::nullopt);
  EXPECT_EQ(lines.Found(108s, 30ms), std::nullopt);
  EXPECT_EQ(lines.Due(110s), "3 gaps in 10 s, max 73 ms.");
  EXPECT_EQ(lines.Due(125s), std::nullopt);
  // Ten seconds after the counted line, to the nanosecond, a gap has a line of its own again.
  EXPECT_EQ(lines.Found(120s, 12ms), gaps::GapLines::GapLine(12ms));
  EXPECT_EQ(lines.Found(129'999ms, 12ms), std::nullopt);
  // A stop writes what was counted, however soon.
  EXPECT_EQ(lines.Flush(131'200ms), "1 gap in 11 s: 12 ms.");
  EXPECT_EQ(lines.Flush(132s), std::nullopt);
  // A gap found once the window has passed, with gaps counted, joins them in one line.
  EXPECT_EQ(lines.Found(132s, 9ms), std::nullopt);
  EXPECT_EQ(lines.Found(141'300ms, 40ms), "2 gaps in 10 s, max 40 ms.");
}

// The log's rate against a plain model: what the lines count adds up to the gaps found, no two
// lines come within ten seconds of each other while the output runs, and nothing waits longer.
TEST(GapLinesTest, KeepsTheRateAndLosesNoGapOverRandomRuns) {
  for (unsigned seed = 1; seed <= 200; ++seed) {
    std::mt19937 random(seed);
    gaps::GapLines lines;
    nanoseconds now = 1s;
    std::optional<nanoseconds> lastLine;
    std::uint64_t found = 0;
    std::uint64_t told = 0;
    nanoseconds longestSinceLine{0};
    for (int step = 0; step < 300; ++step) {
      now += nanoseconds{std::uniform_int_distribution<std::int64_t>(0, 4'000'000'000)(random)};
      const int action = std::uniform_int_distribution<int>(0, 9)(random);
      std::optional<std::string> line;
      const bool flush = action == 0;
      if (flush) {
        line = lines.Flush(now);
      } else if (action < 6) {
        const nanoseconds length{std::uniform_int_distribution<std::int64_t>(1, 400)(random) *
                                 1'000'000};
        ++found;
        longestSinceLine = std::max(longestSinceLine, length);
        line = lines.Found(now, length);
      } else {
        line = lines.Due(now);
      }
      const bool due = found > told && (!lastLine || now - *lastLine >= 10s);
      SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
      ASSERT_EQ(line.has_value(), due || (flush && found > told));
      if (!line) {
        continue;
      }
      const Told read = Read(*line);
      told += read.gaps;
      if (read.one) {
        EXPECT_EQ(*line, gaps::GapLines::GapLine(longestSinceLine));
      } else {
        EXPECT_EQ(read.ms, std::chrono::round<std::chrono::milliseconds>(longestSinceLine).count());
      }
      ASSERT_EQ(told, found);
      lastLine = now;
      longestSinceLine = 0ns;
    }
  }
}

// The simulated board, with a tick that can stall between two of its calls, as a process stopped
// or starved in the middle of a top-up is.
class StallingLibrary final : public test_support::SimulatedDeviceLibrary {
 public:
  StallingLibrary(simboard::SimulatedBoard& board, test_support::FakeClock& clock)
      : SimulatedDeviceLibrary(board), board_(board), clock_(clock) {}

  void NewTick() {
    calls_ = 0;
    stalledAfterFull_ = false;
  }
  // In the next tick, `stall` goes by before the board takes queue call number `call` (1 is the
  // first), or after it answered and before the answer reaches the tick.
  void StallNextTick(int call, nanoseconds stall, bool afterTheCall = false) {
    stallAt_ = call;
    stall_ = stall;
    afterTheCall_ = afterTheCall;
  }
  // From now on, the engine answers full after `points` points in a tick, whatever it played: it
  // does not show the depth it was given.
  void ShallowQueue(std::uint32_t points) { shallow_ = points; }
  // The first queue call of the next tick answers `error`.
  void FailNextTick(std::uint32_t error) { failWith_ = error; }
  // Whether the last stall fell between the answer that the queue is full and the tick's clock
  // reading after it: time that the tick cannot place, and so leaves out.
  [[nodiscard]] bool StalledAfterFull() const { return stalledAfterFull_; }

  std::uint32_t Tervox_QueueMulti(std::uint32_t deviceIndex, const ChannelValue* values,
                                  std::uint32_t count) override {
    if (failWith_ != kTervoxOk) {
      return std::exchange(failWith_, kTervoxOk);
    }
    const bool stall = ++calls_ == stallAt_;
    if (stall) {
      stallAt_ = 0;
    }
    if (stall && !afterTheCall_) {
      clock_.Advance(stall_);
    }
    const std::uint32_t result = Queue(deviceIndex, values, count);
    if (stall && afterTheCall_) {
      clock_.Advance(stall_);
      stalledAfterFull_ = result == kTervoxQueueFull;
    }
    return result;
  }

 private:
  std::uint32_t Queue(std::uint32_t deviceIndex, const ChannelValue* values, std::uint32_t count) {
    if (shallow_ == 0) {
      return SimulatedDeviceLibrary::Tervox_QueueMulti(deviceIndex, values, count);
    }
    board_.PlayDue();
    if (takenInTick_ == shallow_) {
      takenInTick_ = 0;
      return kTervoxQueueFull;
    }
    ++takenInTick_;
    return kTervoxOk;
  }

  simboard::SimulatedBoard& board_;
  test_support::FakeClock& clock_;
  int calls_ = 0;
  int stallAt_ = 0;
  nanoseconds stall_{0};
  bool afterTheCall_ = false;
  bool stalledAfterFull_ = false;
  std::uint32_t shallow_ = 0;
  std::uint32_t takenInTick_ = 0;
  std::uint32_t failWith_ = kTervoxOk;
};

// The whole top-up on the simulated board, on one fake clock shared by the board and the watch.
struct Rig {
  test_support::FakeClock clock;
  simboard::SimulatedBoard board{clock.Reader(), [] { return true; }};
  StallingLibrary devices{board, clock};
  test_support::FakeWindow window{devices, "120", "5", clock.Reader()};

  // Lets `interval` go by, then ticks; returns the empty slots the board played meanwhile.
  std::uint64_t Tick(nanoseconds interval) {
    clock.Advance(interval);
    const std::uint64_t before = board.Underruns();
    devices.NewTick();
    window.generation.GenTimeTimer();
    return board.Underruns() - before;
  }
};

TEST(GapWatchTest, TheFirstFillAndTicksOnTimeAreNoGap) {
  Rig rig;
  rig.window.goCheck.Toggle();
  // The first tick comes late after the start: an engine not fed yet waits, it does not starve.
  EXPECT_EQ(rig.Tick(200ms), 0U);
  for (int tick = 0; tick < 400; ++tick) {
    EXPECT_EQ(rig.Tick(tick % 3 == 0 ? 40ms : 15ms), 0U);
  }
  EXPECT_THAT(rig.window.logMemo.lines, IsEmpty());
  EXPECT_EQ(rig.board.Underruns(), 0U);
}

TEST(GapWatchTest, ALateTickIsOneLineWithTheTimeWithoutOutput) {
  Rig rig;
  rig.window.goCheck.Toggle();
  rig.Tick(15ms);
  rig.Tick(15ms);
  // The queue holds 62.5 ms: 120.5 ms later it has stood still for 58 ms.
  EXPECT_EQ(rig.Tick(120'500us), 23U);
  EXPECT_THAT(rig.window.logMemo.lines, ElementsAre("No output for about 58 ms."));
}

// The gaps counted since the last line are told before the error that stops the output.
TEST(GapWatchTest, TheGapsCountedAreToldBeforeAQueueError) {
  Rig rig;
  rig.window.goCheck.Toggle();
  rig.Tick(15ms);
  rig.Tick(15ms);
  rig.Tick(120'500us);
  rig.Tick(15ms);
  rig.Tick(120'500us);
  rig.devices.FailNextTick(9);
  rig.Tick(15ms);
  EXPECT_FALSE(rig.window.goCheck.Checked());
  EXPECT_THAT(rig.window.logMemo.lines,
              ElementsAre("No output for about 58 ms.", "1 gap in 1 s: 58 ms.",
                          "Error 9 from Tervox_QueueMulti."));
}

TEST(GapWatchTest, AStallInTheMiddleOfATopUpIsAGapToo) {
  Rig rig;
  rig.window.goCheck.Toggle();
  rig.Tick(15ms);
  rig.Tick(15ms);
  rig.devices.StallNextTick(3, 300ms);
  const std::uint64_t empty = rig.Tick(15ms);
  ASSERT_GT(empty, 2U);
  ASSERT_EQ(rig.window.logMemo.lines.size(), 1U);
  const Told told = Read(rig.window.logMemo.lines[0]);
  ASSERT_TRUE(told.one);
  EXPECT_NEAR(static_cast<double>(told.ms), static_cast<double>(empty) * 2.5, 3.0);
}

TEST(GapWatchTest, NothingIsToldOfAnEngineThatDoesNotShowTheDepthItWasGiven) {
  Rig rig;
  rig.devices.ShallowQueue(6);
  rig.window.goCheck.Toggle();
  for (int tick = 0; tick < 50; ++tick) {
    rig.Tick(tick % 2 == 0 ? 15ms : 200ms);
  }
  EXPECT_THAT(rig.window.logMemo.lines, IsEmpty());
}

TEST(GapWatchTest, AStopAStartAndAnInactivePhaseAreNoGap) {
  Rig rig;
  rig.window.goCheck.Toggle();
  rig.Tick(15ms);
  rig.Tick(15ms);
  rig.window.goCheck.Toggle();
  rig.clock.Advance(3s);
  rig.window.goCheck.Toggle();
  rig.Tick(15ms);
  rig.Tick(15ms);
  // The cycle stops and starts the output through the same box: ticks every 15 ms, a tick of the
  // cycle every second.
  rig.window.goCheck.Toggle();
  rig.window.startStopCheck.Toggle();
  for (int second = 0; second < 130; ++second) {
    for (int tick = 0; tick < 66; ++tick) {
      rig.Tick(15ms);
    }
    rig.clock.Advance(10ms);
    rig.window.cycle.StartStopTimeTimer();
  }
  ASSERT_TRUE(rig.window.startStopCheck.Checked());
  EXPECT_THAT(rig.window.logMemo.lines, IsEmpty());
  EXPECT_EQ(rig.board.Underruns(), 0U);
}

// The watch alone, tick by tick, against the board: it finds a gap only where the board played an
// empty slot, tells its length within one point, and finds every gap of more than one slot that it
// can place. Stalls fall before the board reads its clock in a call or after it answered.
TEST(GapWatchTest, EachTickAgreesWithTheBoardOverRandomRuns) {
  const ChannelValue point[] = {{0, 32768}, {1, 32768}, {2, 32768}};
  for (unsigned seed = 1; seed <= 100; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto between = [&](nanoseconds low, nanoseconds high) {
      return nanoseconds{
          std::uniform_int_distribution<std::int64_t>(low.count(), high.count())(random)};
    };
    Rig rig;
    gaps::GapWatch watch(kPoint, 25);
    ASSERT_EQ(rig.devices.Tervox_Start(simboard::kBoardIndex, 2.5, 25), kTervoxOk);
    bool unplaced = true;
    for (int tick = 0; tick < 300; ++tick) {
      SCOPED_TRACE("tick " + std::to_string(tick));
      rig.clock.Advance(random() % 5 == 0 ? between(15ms, 300ms) : between(13ms, 18ms));
      rig.devices.NewTick();
      if (random() % 5 == 0) {
        rig.devices.StallNextTick(static_cast<int>(random() % 30) + 1, between(0ms, 200ms),
                                  random() % 2 == 0);
      }
      const std::uint64_t underrunsBefore = rig.board.Underruns();
      std::optional<nanoseconds> gap;
      for (;;) {
        const nanoseconds before = rig.clock.now;
        if (rig.devices.Tervox_QueueMulti(simboard::kBoardIndex, point, 3) == kTervoxQueueFull) {
          gap = watch.Full(before, rig.clock.now);
          break;
        }
        watch.Taken();
      }
      const std::uint64_t empty = rig.board.Underruns() - underrunsBefore;
      if (gap) {
        EXPECT_GE(empty, 1U);
        if (!unplaced) {
          EXPECT_NEAR(static_cast<double>(gap->count()),
                      static_cast<double>((empty * kPoint).count()),
                      static_cast<double>(kPoint.count()));
        }
      } else if (!unplaced) {
        EXPECT_LE(empty, 1U);
      }
      unplaced = rig.devices.StalledAfterFull();
    }
  }
}

// Seeded runs of ticks on time, late ticks, stalls in the middle of a top-up, stops and starts,
// against what the board played: every line tells of empty slots the board played, each gap of
// more than one slot is told, a line about one gap gives its length within one point, and while
// the output runs no two lines come within ten seconds.
TEST(GapWatchTest, ToldGapsAgreeWithTheBoardOverRandomRuns) {
  for (unsigned seed = 1; seed <= 150; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto chance = [&](int percent) {
      return std::uniform_int_distribution<int>(0, 99)(random) < percent;
    };
    const auto between = [&](nanoseconds low, nanoseconds high) {
      return nanoseconds{
          std::uniform_int_distribution<std::int64_t>(low.count(), high.count())(random)};
    };
    Rig rig;
    // The tick may leave its gap untold: the first fill after a start, and the tick after a stall
    // that the watch cannot place.
    bool unplaced = false;
    std::uint64_t ticksWithAnEmptySlot = 0;
    std::uint64_t ticksWithLongerGaps = 0;
    std::uint64_t told = 0;
    std::optional<nanoseconds> lastLineWhileRunning;
    const auto readNewLines = [&](std::size_t from, std::uint64_t empty, bool running,
                                  bool placed) {
      const std::vector<std::string>& lines = rig.window.logMemo.lines;
      for (std::size_t i = from; i < lines.size(); ++i) {
        const Told line = Read(lines[i]);
        told += line.gaps;
        if (line.one) {
          EXPECT_GE(empty, 1U) << lines[i];
          if (placed) {
            EXPECT_NEAR(static_cast<double>(line.ms), static_cast<double>(empty) * 2.5, 3.0)
                << lines[i];
          }
        }
        if (running) {
          if (lastLineWhileRunning) {
            EXPECT_GE(rig.clock.now - *lastLineWhileRunning, 10s) << lines[i];
          }
          lastLineWhileRunning = rig.clock.now;
        }
      }
      // Never more than the ticks that found the queue empty.
      ASSERT_LE(told, ticksWithAnEmptySlot);
    };
    for (int step = 0; step < 400; ++step) {
      const std::size_t linesBefore = rig.window.logMemo.lines.size();
      if (!rig.window.goCheck.Checked() || chance(3)) {
        rig.window.goCheck.Toggle();
        unplaced = true;
        rig.clock.Advance(between(0ms, 2s));
        readNewLines(linesBefore, 0, false, true);
        if (!rig.window.goCheck.Checked()) {
          // A stop writes what was counted: every gap of more than one slot has been told.
          EXPECT_GE(told, ticksWithLongerGaps);
          lastLineWhileRunning.reset();
        }
        continue;
      }
      if (chance(15)) {
        rig.devices.StallNextTick(std::uniform_int_distribution<int>(1, 30)(random),
                                  between(0ms, 300ms), chance(50));
      }
      const nanoseconds interval = chance(20) ? between(15ms, 400ms) : between(13ms, 18ms);
      const std::uint64_t empty = rig.Tick(interval);
      ticksWithAnEmptySlot += empty >= 1 ? 1 : 0;
      ticksWithLongerGaps += empty >= 2 && !unplaced ? 1 : 0;
      readNewLines(linesBefore, empty, true, !unplaced);
      unplaced = rig.devices.StalledAfterFull();
    }
    const std::size_t linesBefore = rig.window.logMemo.lines.size();
    rig.window.goCheck.SetChecked(false);
    readNewLines(linesBefore, 0, false, true);
    EXPECT_GE(told, ticksWithLongerGaps);
    EXPECT_GT(ticksWithLongerGaps, 0U);
  }
}

}  // namespace
