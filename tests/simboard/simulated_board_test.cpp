/*
 * Drives a SimulatedBoard through its vendor-style calls under a fake clock and checks answers,
 * outputs, counters and the exact text of the trace. Time moves when a test sets or advances the
 * clock, and the board catches up at its next call: PlayDue, a queue call, a stop, or its
 * destruction. A start fixes the period and depth, but the grid of slots begins at the first point
 * queued after it, so tests move the clock between the two to tell them apart. The fixtures share
 * the clock and trace stream with the board by reference, so these are declared before it and
 * outlive it.
 */
#include "simulated_board.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "fake_clock.h"
#include "last_os_error.h"

namespace {

using namespace std::chrono_literals;
using simboard::SimulatedBoard;
using testing::ElementsAre;

using Point = std::array<ChannelValue, 3>;

// Channels 0, 1 and 2 at three different codes, so a mix-up of channels shows.
Point PointOf(std::uint16_t code0, std::uint16_t code1, std::uint16_t code2) {
  return {{{0, code0}, {1, code1}, {2, code2}}};
}

// Used where a test needs to tell one point from another but not one channel from another.
Point PointOf(std::uint16_t code) {
  return PointOf(code, code, code);
}

// Takes the board as an argument so that tests which build their own can use it too. The count of
// 3 must match the size of Point. A temporary point will do, since it lives until the call has
// returned.
std::uint32_t QueueOn(SimulatedBoard& board, const Point& point) {
  return board.Tervox_QueueMulti(simboard::kBoardIndex, point.data(), 3);
}

// The newline that ends the text yields no extra empty entry, so back() is the last event written.
// Text without a line gives an empty vector, on which back() must not be called.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

class SimulatedBoardTest : public testing::Test {
 protected:
  // The period is in milliseconds, though the trace shows it in microseconds: 2.5 appears there as
  // 2500.
  std::uint32_t Start(double period = 2.5, std::int32_t depth = 25) {
    return board.Tervox_Start(simboard::kBoardIndex, period, depth);
  }
  std::uint32_t Queue(const Point& point) { return QueueOn(board, point); }

  test_support::FakeClock clock;
  bool attached = true;
  std::ostringstream trace;
  // The lambda reads `attached` when the board asks, so a test can unplug the board by changing
  // the flag. The empty braces stand for no injected faults.
  SimulatedBoard board{clock.Reader(), [this] { return attached; }, {}, &trace};
};

TEST_F(SimulatedBoardTest, QueueHoldsExactlyTheDepthAskedForThenAnswersFull) {
  for (const std::int32_t depth : {1, 25, 1000}) {
    SCOPED_TRACE(depth);
    SimulatedBoard fresh(clock.Reader(), [] { return true; });
    ASSERT_EQ(fresh.Tervox_Start(0, 2.5, depth), kTervoxOk);
    // The clock stands still: slot 0 falls at the first point's own time, so the second call
    // plays it, and every later point waits.
    std::uint16_t code = 1;
    // With depth 1, code 1 is queued, code 2 is taken because code 1 plays first, and code 3 is
    // refused. The loop leaves code at 3, so code - 1 is the 2 points accepted, which is depth +
    // 1.
    while (QueueOn(fresh, PointOf(code)) == kTervoxOk) {
      ++code;
    }
    EXPECT_EQ(code - 1, depth + 1);
    EXPECT_EQ(fresh.QueueLength(), static_cast<std::size_t>(depth));
    EXPECT_EQ(QueueOn(fresh, PointOf(code)), kTervoxQueueFull);
    // The points refused were not taken: the queue plays out ending with the last one accepted.
    clock.Advance(depth * 2500us);
    fresh.PlayDue();
    EXPECT_EQ(fresh.PointsPlayed(), static_cast<std::uint64_t>(depth) + 1);
    EXPECT_EQ(fresh.Outputs()[0], code - 1);
  }
}

// The start at 1 ms and the first point at 2 ms differ on purpose: a grid laid from the start
// would put the slots a millisecond early.
TEST_F(SimulatedBoardTest, PlaysSlotsOldestFirstAtTheirDueTimes) {
  clock.now = 1ms;
  ASSERT_EQ(Start(), kTervoxOk);
  clock.now = 2ms;  // slots fall at 2 ms + k * 2.5 ms
  for (std::uint16_t i = 0; i < 4; ++i) {
    ASSERT_EQ(Queue(PointOf(10 + i, 20 + i, 30 + i)), kTervoxOk);
  }
  // Slot 2 falls at exactly 2 + 2 * 2.5 = 7 ms, so this also checks that a slot is due at its own
  // instant and not just after it. The next step stops one microsecond short of slot 3.
  clock.now = 7ms;
  board.PlayDue();
  EXPECT_THAT(board.Outputs(), ElementsAre(12, 22, 32, 0));
  clock.now = 9499us;
  board.PlayDue();
  EXPECT_EQ(board.PointsPlayed(), 3U);
  clock.now = 9500us;
  board.PlayDue();
  EXPECT_THAT(board.Outputs(), ElementsAre(13, 23, 33, 0));
  // Point lines carry the time of their slot, not of the call that played them: the points at 4500
  // and 7000 were both played by the PlayDue at 7 ms.
  EXPECT_THAT(Lines(trace.str()),
              ElementsAre("1000,start,2500,25,", "2000,topup,0,,", "2000,point,10,20,30",
                          "4500,point,11,21,31", "7000,point,12,22,32", "9500,point,13,23,33"));
}

TEST_F(SimulatedBoardTest, EmptySlotsAreCountedAsUnderrunsAndTheOutputsHold) {
  ASSERT_EQ(Start(), kTervoxOk);
  ASSERT_EQ(Queue(PointOf(100)), kTervoxOk);  // slot 0 at 0 ms
  ASSERT_EQ(Queue(PointOf(200)), kTervoxOk);  // slot 1 at 2.5 ms
  clock.now = 10ms;                           // slots 2, 3 and 4 find the queue empty
  board.PlayDue();
  EXPECT_EQ(board.PointsPlayed(), 2U);
  EXPECT_EQ(board.Underruns(), 3U);
  EXPECT_THAT(board.Outputs(), ElementsAre(200, 200, 200, 0));
  // A point fed late takes the next slot on the same grid.
  ASSERT_EQ(Queue(PointOf(300)), kTervoxOk);
  clock.now = 12499us;
  board.PlayDue();
  EXPECT_EQ(board.Outputs()[0], 200);
  clock.now = 12500us;
  board.PlayDue();
  EXPECT_EQ(board.Outputs()[0], 300);
  EXPECT_EQ(board.Underruns(), 3U);
}

TEST_F(SimulatedBoardTest, AnEngineNotYetFedIsWaitingNotStarving) {
  ASSERT_EQ(Start(), kTervoxOk);
  clock.Advance(1s);
  board.PlayDue();
  EXPECT_EQ(board.Underruns(), 0U);
  // This first point lays slot 0 at 1 s, the current time, so the next PlayDue plays it without
  // the clock moving.
  ASSERT_EQ(Queue(PointOf(5)), kTervoxOk);
  board.PlayDue();
  EXPECT_EQ(board.PointsPlayed(), 1U);
  EXPECT_EQ(board.Underruns(), 0U);
}

TEST_F(SimulatedBoardTest, ALongSilenceIsCountedAtOnce) {
  ASSERT_EQ(Start(0.001, 1), kTervoxOk);  // a point every microsecond
  ASSERT_EQ(Queue(PointOf(7)), kTervoxOk);
  // An hour holds 3.6 billion one-microsecond periods. Slot 0 plays the point and the 3.6 billion
  // slots after it are missed, a count that still fits in 32 bits. A board that stepped through
  // them one by one would make this test crawl.
  clock.Advance(1h);
  board.PlayDue();
  EXPECT_EQ(board.PointsPlayed(), 1U);
  EXPECT_EQ(board.Underruns(), 3'600'000'000U);
  EXPECT_THAT(board.Outputs(), ElementsAre(7, 7, 7, 0));
}

TEST_F(SimulatedBoardTest, StopPlaysWhatIsDueDiscardsTheRestAndStops) {
  ASSERT_EQ(Start(), kTervoxOk);
  for (std::uint16_t code = 1; code <= 5; ++code) {
    ASSERT_EQ(Queue(PointOf(code)), kTervoxOk);
  }
  clock.now = 2500us;
  // No PlayDue comes before the stop, so the stop itself has to play slot 1, due at this very
  // instant. Codes 1 and 2 have then played and codes 3 to 5 are dropped.
  EXPECT_EQ(board.Tervox_Stop(0), kTervoxOk);
  EXPECT_FALSE(board.Running());
  EXPECT_EQ(board.QueueLength(), 0U);
  EXPECT_EQ(board.PointsPlayed(), 2U);
  EXPECT_THAT(board.Outputs(), ElementsAre(2, 2, 2, 0));
  // With the engine stopped, passing time must add neither points nor underruns.
  clock.Advance(1s);
  board.PlayDue();
  EXPECT_EQ(board.PointsPlayed(), 2U);
  EXPECT_EQ(board.Underruns(), 0U);
  EXPECT_EQ(board.Tervox_Stop(0), simboard::kErrorNotRunning);
  EXPECT_EQ(Queue(PointOf(9)), simboard::kErrorNotRunning);

  // A new start lays a new grid from its own first point.
  ASSERT_EQ(Start(), kTervoxOk);
  // The second start came at 1002.5 ms, yet the point is traced at 2000 ms, the time it was
  // queued. PointsPlayed runs on across starts, hence 3.
  clock.now = 2000ms;
  ASSERT_EQ(Queue(PointOf(9)), kTervoxOk);
  board.PlayDue();
  EXPECT_EQ(board.PointsPlayed(), 3U);
  EXPECT_EQ(Lines(trace.str()).back(), "2000000,point,9,9,9");
}

TEST_F(SimulatedBoardTest, TraceHasOneLinePerEvent) {
  const Point zeros = PointOf(0);
  ASSERT_EQ(board.DACMultiDirect(0, zeros.data(), 3), 0U);
  ASSERT_EQ(board.DACSetBoardRange(0, 1), 0U);
  clock.now = 1ms;
  ASSERT_EQ(Start(), kTervoxOk);
  clock.now = 15ms;
  ASSERT_EQ(Queue(PointOf(49151)), kTervoxOk);
  ASSERT_EQ(Queue(PointOf(32768)), kTervoxOk);
  clock.now = 30ms;  // plays 32768 at 17.5 ms; slots at 20 to 30 ms find nothing
  ASSERT_EQ(Queue(PointOf(51551)), kTervoxOk);
  clock.now = 32500us;
  ASSERT_EQ(board.Tervox_Stop(0), kTervoxOk);
  ASSERT_EQ(board.DACMultiDirect(0, zeros.data(), 3), 0U);
  // Each line is a time in microseconds, an event name and three fields, with unused fields left
  // empty so that the commas stay constant. An underrun line carries the time of the first missed
  // slot and the length of the gap: 20, 22.5, 25, 27.5 and 30 ms make 5. The queue never fills
  // here, so there is just one topup line.
  EXPECT_EQ(trace.str(),
            "0,direct,0,0,0\n"
            "0,range,1,,\n"
            "1000,start,2500,25,\n"
            "15000,topup,0,,\n"
            "15000,point,49151,49151,49151\n"
            "17500,point,32768,32768,32768\n"
            "20000,underrun,5,,\n"
            "32500,point,51551,51551,51551\n"
            "32500,stop,,,\n"
            "32500,direct,0,0,0\n");
}

TEST_F(SimulatedBoardTest, TraceMarksWhereEachRefillOfAFullQueueBegins) {
  ASSERT_EQ(Start(2.5, 3), kTervoxOk);
  // Ticks as the program makes them: offer points until the queue answers that it is full.
  const auto tick = [this] {
    // The refused call matters as much as the accepted ones: it is what tells the board that the
    // refill is over and that the next point accepted after some have played begins another.
    while (Queue(PointOf(1)) == kTervoxOk) {
    }
  };
  tick();
  clock.now = 5ms;  // plays the slots at 2.5 and 5 ms
  tick();
  clock.now = 15ms;  // plays 7.5 to 12.5 ms and finds nothing for 15 ms: a refill all the same
  tick();
  clock.now = 16ms;  // nothing played since: a tick that finds the queue full marks nothing
  tick();
  std::vector<std::string> topUps;
  for (const std::string& line : Lines(trace.str())) {
    if (line.find(",topup,") != std::string::npos || line.find(",underrun,") != std::string::npos) {
      topUps.push_back(line);
    }
  }
  // The number after topup is how many points still wait as the refill begins. The first tick
  // leaves 3 waiting, for 2.5, 5 and 7.5 ms; two have played by 5 ms, which leaves 1. By 15 ms the
  // queue is empty, and the missed slot is written before the topup.
  EXPECT_THAT(topUps, ElementsAre("0,topup,0,,", "5000,topup,1,,", "15000,underrun,1,,",
                                  "15000,topup,0,,"));

  // A new start marks its first point whatever the last run ended on.
  ASSERT_EQ(board.Tervox_Stop(0), kTervoxOk);
  ASSERT_EQ(Start(2.5, 3), kTervoxOk);
  ASSERT_EQ(Queue(PointOf(1)), kTervoxOk);
  // The topup is the last line because the point itself, though due now, is not played until a
  // later call.
  EXPECT_EQ(Lines(trace.str()).back(), "16000,topup,0,,");
}

// Keeps apart what the trace has handed on (flushed) and what still waits in the stream's buffer.
class HandOverBuffer : public std::stringbuf {
 public:
  // The whole text as it stood at the last flush, not just what that flush added, so it can be
  // compared directly with str().
  std::string handedOn;
  int flushes = 0;

  [[nodiscard]] bool NothingWaits() const { return handedOn == str(); }

 protected:
  // Runs when the stream is flushed. It counts a flush even if nothing new was written, so
  // needless flushes show up in the batch test.
  int sync() override {
    ++flushes;
    handedOn = str();
    return std::stringbuf::sync();
  }
};

class TraceHandOverTest : public testing::Test {
 protected:
  // Ticks as the program makes them, every 15 ms for `length`: offer points until the queue answers
  // that it is full. After each call, whatever calls wrote kFlushInterval or longer ago has been
  // handed on.
  void FeedAsTheProgramDoes(std::chrono::nanoseconds length) {
    // The end is tested before the clock advances, so the last tick may pass it: 2 s takes 134
    // ticks of 15 ms and ends at 2.01 s.
    const std::chrono::nanoseconds end = clock.now + length;
    std::uint16_t code = 1;
    while (clock.now < end) {
      clock.Advance(15ms);
      while (QueueOn(board, PointOf(code)) == kTervoxOk) {
        ++code;
        CheckNothingWaitsTooLong();
      }
      CheckNothingWaitsTooLong();
    }
  }

  // Checks the promise about waiting text after one call. A failed ASSERT here leaves this
  // function but not its caller, so the feeding loop goes on and may report again.
  void CheckNothingWaitsTooLong() {
    written.emplace_back(clock.now, buffer.str().size());
    std::size_t due = 0;
    // Entries are in time order and the text only grows, so the last entry old enough gives the
    // largest amount due. One written exactly kFlushInterval ago counts as due.
    for (const auto& [at, size] : written) {
      if (at <= clock.now - board_output::TraceWriter::kFlushInterval) {
        due = size;
      }
    }
    ASSERT_GE(buffer.handedOn.size(), due) << "at " << clock.now.count() << " ns";
  }

  test_support::FakeClock clock;
  HandOverBuffer buffer;
  std::ostream out{&buffer};
  // How much the calls had written, after each call at its time.
  std::vector<std::pair<std::chrono::nanoseconds, std::size_t>> written;
  SimulatedBoard board{clock.Reader(), [] { return true; }, {}, &out};
};

TEST_F(TraceHandOverTest, PointsWaitNoLongerThanTheFlushIntervalAndAreHandedOnInBatches) {
  ASSERT_EQ(board.Tervox_Start(0, 2.5, 25), kTervoxOk);
  // Taken after the start, whose own flush must not count towards the batches.
  const int flushesBefore = buffer.flushes;
  FeedAsTheProgramDoes(2s);
  // 2 s of 400 points a second in about one hand-over per 100 ms, not one per call.
  EXPECT_GE(board.PointsPlayed(), 790U);
  // Dividing two durations gives a whole number, 20 for an interval of 100 ms, so 18 to 21 flushes
  // pass. The slack is there because a flush can happen only at a call, and the calls come in
  // ticks of 15 ms.
  EXPECT_LE(buffer.flushes - flushesBefore, 2s / board_output::TraceWriter::kFlushInterval + 1);
  EXPECT_GE(buffer.flushes - flushesBefore, 2s / board_output::TraceWriter::kFlushInterval - 2);
}

TEST_F(TraceHandOverTest, NothingWaitsAfterACallThatMayBeTheLastForLong) {
  const Point zeros = PointOf(0);
  // Each of these lines may be followed by a long silence: a stop (and the direct write after it),
  // the range and the start before a feed that may never come, a failed start's direct write.
  ASSERT_EQ(board.DACMultiDirect(0, zeros.data(), 3), kTervoxOk);
  EXPECT_TRUE(buffer.NothingWaits());
  // One millisecond is far below the flush interval, so a flush at the next call comes from the
  // kind of call and not from the time elapsed.
  clock.Advance(1ms);
  ASSERT_EQ(board.DACSetBoardRange(0, 1), kTervoxOk);
  EXPECT_TRUE(buffer.NothingWaits());
  clock.Advance(1ms);
  ASSERT_EQ(board.Tervox_Start(0, 2.5, 25), kTervoxOk);
  EXPECT_TRUE(buffer.NothingWaits());
  FeedAsTheProgramDoes(1s);
  clock.Advance(1ms);
  ASSERT_EQ(board.Tervox_Stop(0), kTervoxOk);  // right after a top-up: points and the stop
  EXPECT_TRUE(buffer.NothingWaits());
  // Dividing by 1us turns the clock's time into the whole microseconds that the trace prints.
  EXPECT_EQ(Lines(buffer.handedOn).back(), std::to_string(clock.now / 1us) + ",stop,,,");

  // A feeder slower than the interval: each call hands on what it wrote.
  ASSERT_EQ(board.Tervox_Start(0, 2.5, 25), kTervoxOk);
  for (int call = 0; call < 5; ++call) {
    // A full interval passes before each call, so lines may not be left for the following call
    // even though each call writes little.
    clock.Advance(board_output::TraceWriter::kFlushInterval);
    ASSERT_EQ(QueueOn(board, PointOf(7)), kTervoxOk);
    EXPECT_TRUE(buffer.NothingWaits()) << call;
  }
}

TEST(SimulatedBoardTraceTest, EveryLineIsHandedOnWhenTheBoardGoes) {
  test_support::FakeClock clock;
  HandOverBuffer buffer;
  // The stream and its buffer stand outside the inner block because the board still writes to them
  // while it is being destroyed.
  std::ostream out(&buffer);
  {
    SimulatedBoard board(
        clock.Reader(), [] { return true; }, {}, &out);
    ASSERT_EQ(board.Tervox_Start(0, 2.5, 25), kTervoxOk);
    clock.Advance(1ms);
    ASSERT_EQ(QueueOn(board, PointOf(1)), kTervoxOk);
    ASSERT_EQ(QueueOn(board, PointOf(2)), kTervoxOk);
    // No call follows this step, so the destructor has to catch up to 21 ms. It plays the second
    // point at 3.5 ms and counts the slots from 6 to 21 ms, 7 in all, before the last flush.
    clock.Advance(20ms);  // the second point is due, then slots find the queue empty
    EXPECT_FALSE(buffer.NothingWaits());
  }
  EXPECT_TRUE(buffer.NothingWaits());
  EXPECT_THAT(Lines(buffer.handedOn),
              ElementsAre("0,start,2500,25,", "1000,topup,0,,", "1000,point,1,1,1",
                          "3500,point,2,2,2", "6000,underrun,7,,"));
}

// A stream that fails every write and throws on failure.
class FailingBuffer : public std::streambuf {
 protected:
  // The base class has no buffer of its own, so every character written ends up here and fails.
  int_type overflow(int_type /*unused*/) override { return traits_type::eof(); }
};

TEST(SimulatedBoardTraceTest, AFailingTraceChangesNoAnswer) {
  // Runs one fixed sequence of calls and gathers each answer and both counters, so that two runs
  // can be compared as a whole.
  const auto script = [](std::ostream* trace) {
    test_support::FakeClock clock;
    SimulatedBoard board(
        clock.Reader(), [] { return true; }, {}, trace);
    std::vector<std::uint32_t> answers;
    const Point point = PointOf(3);
    answers.push_back(board.DACMultiDirect(0, point.data(), 3));
    answers.push_back(board.DACSetBoardRange(0, 1));
    answers.push_back(board.Tervox_Start(0, 2.5, 2));
    // Calls every 4 ms against slots every 2.5 ms play all six points and miss the slots at 2.5,
    // 7.5, 15 and 20 ms. The script therefore reaches the writing of every kind of trace line.
    for (int i = 0; i < 6; ++i) {
      answers.push_back(QueueOn(board, point));
      clock.Advance(4ms);
    }
    answers.push_back(board.Tervox_Stop(0));
    answers.push_back(static_cast<std::uint32_t>(board.PointsPlayed()));
    answers.push_back(static_cast<std::uint32_t>(board.Underruns()));
    return answers;
  };
  FailingBuffer failing;
  std::ostream broken(&failing);
  // Makes a failed write throw as well as set the stream's state, so the test also fails if an
  // exception escapes from a board call.
  broken.exceptions(std::ios::badbit);
  EXPECT_EQ(script(&broken), script(nullptr));
}

TEST_F(SimulatedBoardTest, StartTurnsAwayParametersThatMakeNoSense) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::uint32_t index;
    double period;
    std::int32_t depth;
    std::uint32_t expected;
  };
  // Each case spoils one argument and leaves the others valid, so the answer can come from that
  // argument alone. NaN needs its own case because every ordering comparison with it is false, and
  // a check such as period <= 0 would let it through. Negative depths matter because they would
  // turn into huge sizes if converted to an unsigned type first.
  const Case cases[] = {
      {"another board's index", 1, 2.5, 25, simboard::kErrorInvalidHandle},
      {"the pseudo-index diOnly", diOnly, 2.5, 25, simboard::kErrorInvalidHandle},
      {"the failure index", kNoDeviceIndex, 2.5, 25, simboard::kErrorInvalidHandle},
      {"zero period", 0, 0.0, 25, simboard::kErrorInvalidParameter},
      {"negative period", 0, -2.5, 25, simboard::kErrorInvalidParameter},
      {"NaN period", 0, kNaN, 25, simboard::kErrorInvalidParameter},
      {"infinite period", 0, kInf, 25, simboard::kErrorInvalidParameter},
      {"minus infinite period", 0, -kInf, 25, simboard::kErrorInvalidParameter},
      {"period under half a microsecond", 0, 0.00049, 25, simboard::kErrorInvalidParameter},
      {"period over a minute", 0, 60000.5, 25, simboard::kErrorInvalidParameter},
      {"absurd period", 0, 1e300, 25, simboard::kErrorInvalidParameter},
      {"zero depth", 0, 2.5, 0, simboard::kErrorInvalidParameter},
      {"negative depth", 0, 2.5, -25, simboard::kErrorInvalidParameter},
      {"lowest depth", 0, 2.5, std::numeric_limits<std::int32_t>::min(),
       simboard::kErrorInvalidParameter},
      {"depth over the bound", 0, 2.5, simboard::kMaxQueueDepth + 1,
       simboard::kErrorInvalidParameter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one board, so a start wrongly accepted would also make the later valid-index
    // cases answer busy.
    EXPECT_EQ(board.Tervox_Start(c.index, c.period, c.depth), c.expected);
    EXPECT_FALSE(board.Running());
  }
  EXPECT_EQ(trace.str(), "");

  // The bounds themselves are taken.
  EXPECT_EQ(Start(0.001, simboard::kMaxQueueDepth), kTervoxOk);
  EXPECT_EQ(Lines(trace.str()).back(), "0,start,1,1000000,");
  EXPECT_EQ(board.Tervox_Stop(0), kTervoxOk);
  EXPECT_EQ(Start(60000.0, 1), kTervoxOk);
  EXPECT_EQ(Lines(trace.str()).back(), "0,start,60000000,1,");
}

TEST_F(SimulatedBoardTest, StartWhileRunningIsRefusedAndChangesNothing) {
  ASSERT_EQ(Start(2.5, 2), kTervoxOk);
  EXPECT_EQ(Start(1.0, 5), simboard::kErrorBusy);
  ASSERT_EQ(Queue(PointOf(1)), kTervoxOk);
  ASSERT_EQ(Queue(PointOf(2)), kTervoxOk);  // plays the first at its time
  ASSERT_EQ(Queue(PointOf(3)), kTervoxOk);
  // The first point has played and two wait, which fills the depth of 2. Had the refused start
  // changed the depth to 5, this point would be taken.
  EXPECT_EQ(Queue(PointOf(4)), kTervoxQueueFull);  // still the depth of the first start
}

TEST_F(SimulatedBoardTest, QueueTurnsAwayBadInputAndTakesNothing) {
  EXPECT_EQ(Queue(PointOf(1)), simboard::kErrorNotRunning);
  ASSERT_EQ(Start(), kTervoxOk);
  const Point good = PointOf(1);
  // kChannelCount is the first number past the last channel. The two entries before it are valid,
  // so the point must be refused as a whole.
  const Point badChannel = {{{0, 1}, {1, 1}, {simboard::kChannelCount, 1}}};
  // Every channel number here exists and channel 0 comes twice, so the length of the list is what
  // is wrong.
  const std::array<ChannelValue, 5> five = {{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {0, 1}}};
  EXPECT_EQ(board.Tervox_QueueMulti(1, good.data(), 3), simboard::kErrorInvalidHandle);
  EXPECT_EQ(board.Tervox_QueueMulti(0, nullptr, 3), simboard::kErrorInvalidAddress);
  EXPECT_EQ(board.Tervox_QueueMulti(0, good.data(), 0), simboard::kErrorInvalidParameter);
  EXPECT_EQ(board.Tervox_QueueMulti(0, five.data(), 5), simboard::kErrorInvalidParameter);
  EXPECT_EQ(board.Tervox_QueueMulti(0, badChannel.data(), 3), simboard::kErrorBadChannel);
  // Nothing was taken, and nothing fed the engine: no slot has fallen yet.
  EXPECT_EQ(board.QueueLength(), 0U);
  // Had a refused call laid the grid, the second that passes here would show up as underruns.
  clock.Advance(1s);
  board.PlayDue();
  EXPECT_EQ(board.Underruns(), 0U);
  EXPECT_EQ(board.PointsPlayed(), 0U);
}

TEST_F(SimulatedBoardTest, AQueuedPointSetsOnlyTheChannelsItLists) {
  const Point all = PointOf(1, 2, 3);
  ASSERT_EQ(board.DACMultiDirect(0, all.data(), 3), 0U);
  ASSERT_EQ(Start(), kTervoxOk);
  // The channels are listed out of order and with gaps, so values must go by channel number and
  // not by position. Channels 0 and 2 keep the 1 and 3 written directly.
  const std::array<ChannelValue, 2> some = {{{3, 40}, {1, 20}}};
  ASSERT_EQ(board.Tervox_QueueMulti(0, some.data(), 2), kTervoxOk);
  board.PlayDue();
  EXPECT_THAT(board.Outputs(), ElementsAre(1, 20, 3, 40));
}

TEST_F(SimulatedBoardTest, StopNeedsTheBoardAndARunningEngine) {
  EXPECT_EQ(board.Tervox_Stop(0), simboard::kErrorNotRunning);
  ASSERT_EQ(Start(), kTervoxOk);
  EXPECT_EQ(board.Tervox_Stop(1), simboard::kErrorInvalidHandle);
  EXPECT_TRUE(board.Running());
}

TEST_F(SimulatedBoardTest, LooksUpTheAttachedBoard) {
  EXPECT_EQ(board.ResolveDeviceIndex(diOnly), simboard::kBoardIndex);
  EXPECT_EQ(board.ResolveDeviceIndex(simboard::kBoardIndex), simboard::kBoardIndex);
  // Clears the last error first, so that a value left by an earlier call cannot make the check
  // pass.
  os_error::SetLast(0);
  EXPECT_EQ(board.ResolveDeviceIndex(1), kNoDeviceIndex);
  EXPECT_EQ(os_error::Last(), os_error::NoDevice());
}

TEST_F(SimulatedBoardTest, AFailedLookUpSetsTheLastErrorToNoDevice) {
  attached = false;
  board.AIOUSB_ReloadDeviceLinks();
  os_error::SetLast(0);
  EXPECT_EQ(board.ResolveDeviceIndex(diOnly), kNoDeviceIndex);
  EXPECT_EQ(os_error::Last(), os_error::NoDevice());
}

TEST_F(SimulatedBoardTest, ReloadReadsTheAttachmentAfresh) {
  attached = false;
  EXPECT_EQ(board.ResolveDeviceIndex(diOnly), simboard::kBoardIndex);  // not reloaded yet
  EXPECT_EQ(board.AIOUSB_ReloadDeviceLinks(), 0U);
  EXPECT_EQ(board.ResolveDeviceIndex(diOnly), kNoDeviceIndex);
  const Point point = PointOf(1);
  // The index is the right one, yet after the reload the calls answer as they would for a wrong
  // handle.
  EXPECT_EQ(Start(), simboard::kErrorInvalidHandle);
  EXPECT_EQ(board.DACMultiDirect(0, point.data(), 3), simboard::kErrorInvalidHandle);
  EXPECT_EQ(board.DACSetBoardRange(0, 1), simboard::kErrorInvalidHandle);
  attached = true;
  board.AIOUSB_ReloadDeviceLinks();
  EXPECT_EQ(board.ResolveDeviceIndex(diOnly), simboard::kBoardIndex);
  EXPECT_EQ(Start(), kTervoxOk);
}

TEST_F(SimulatedBoardTest, ABoardFoundGoneOnReloadEndsItsOutput) {
  ASSERT_EQ(Start(), kTervoxOk);
  ASSERT_EQ(Queue(PointOf(1)), kTervoxOk);
  ASSERT_EQ(Queue(PointOf(2)), kTervoxOk);
  attached = false;
  // The reload acts as a stop: it clears the queue and writes a stop line, although Tervox_Stop is
  // never called.
  board.AIOUSB_ReloadDeviceLinks();
  EXPECT_FALSE(board.Running());
  EXPECT_EQ(board.QueueLength(), 0U);
  EXPECT_EQ(Lines(trace.str()).back(), "0,stop,,,");
}

TEST_F(SimulatedBoardTest, DirectWritesSetTheListedChannelsAtOnceOrNoneAtAll) {
  const std::array<ChannelValue, 2> two = {{{3, 7}, {0, 1}}};
  ASSERT_EQ(board.DACMultiDirect(0, two.data(), 2), 0U);
  EXPECT_THAT(board.Outputs(), ElementsAre(1, 0, 0, 7));

  // The valid channel 0 comes before the missing channel 4. The whole list has to be checked
  // before any output is set, or output 0 would change from 1 to 9.
  const std::array<ChannelValue, 2> badChannel = {{{0, 9}, {4, 9}}};
  EXPECT_EQ(board.DACMultiDirect(0, badChannel.data(), 2), simboard::kErrorBadChannel);
  EXPECT_EQ(board.DACMultiDirect(0, nullptr, 2), simboard::kErrorInvalidAddress);
  EXPECT_EQ(board.DACMultiDirect(0, two.data(), 0), simboard::kErrorInvalidParameter);
  EXPECT_EQ(board.DACMultiDirect(2, two.data(), 2), simboard::kErrorInvalidHandle);
  EXPECT_THAT(board.Outputs(), ElementsAre(1, 0, 0, 7));
  // A direct line shows channels 0 to 2, so the 7 on channel 3 does not appear, and the refused
  // writes leave no line.
  EXPECT_THAT(Lines(trace.str()), ElementsAre("0,direct,1,0,0"));
}

TEST_F(SimulatedBoardTest, RecordsTheRangeSelected) {
  EXPECT_EQ(board.DACSetBoardRange(0, 1), 0U);
  EXPECT_EQ(board.Range(), 1U);
  // kRangeCount is the first value past the valid ranges. Neither this call nor the one for
  // another board may change the range or write a line.
  EXPECT_EQ(board.DACSetBoardRange(0, simboard::kRangeCount), simboard::kErrorInvalidParameter);
  EXPECT_EQ(board.DACSetBoardRange(1, 2), simboard::kErrorInvalidHandle);
  EXPECT_EQ(board.Range(), 1U);
  EXPECT_THAT(Lines(trace.str()), ElementsAre("0,range,1,,"));
}

TEST(SimulatedBoardFaultsTest, StartAndStopAnswerTheCodesTheyAreGiven) {
  test_support::FakeClock clock;
  simboard::Faults faults;
  // The largest 32-bit value shows that the code is handed back unchanged, without narrowing or a
  // change of sign.
  faults.start = 4294967295U;
  SimulatedBoard failingStart(
      clock.Reader(), [] { return true; }, faults);
  EXPECT_EQ(failingStart.Tervox_Start(0, 2.5, 25), 4294967295U);
  EXPECT_FALSE(failingStart.Running());

  // Clears the start fault, so that the second board can start and fails at the stop alone.
  faults = {};
  faults.stop = 7;
  SimulatedBoard failingStop(
      clock.Reader(), [] { return true; }, faults);
  ASSERT_EQ(failingStop.Tervox_Start(0, 2.5, 25), kTervoxOk);
  ASSERT_EQ(QueueOn(failingStop, PointOf(1)), kTervoxOk);
  ASSERT_EQ(QueueOn(failingStop, PointOf(2)), kTervoxOk);
  EXPECT_EQ(failingStop.Tervox_Stop(0), 7U);
  EXPECT_FALSE(failingStop.Running());  // the output ends all the same
  EXPECT_EQ(failingStop.QueueLength(), 0U);
}

TEST(SimulatedBoardFaultsTest, QueueFailsOnTheNthCallAfterEachStart) {
  test_support::FakeClock clock;
  simboard::Faults faults;
  faults.queue = 9;
  faults.queueCall = 3;
  SimulatedBoard board(
      clock.Reader(), [] { return true; }, faults);
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    // A period of one second with the clock standing still leaves slot 0 as the one slot that
    // falls due, which keeps the queue lengths below exact.
    ASSERT_EQ(board.Tervox_Start(0, 1000.0, 25), kTervoxOk);
    EXPECT_EQ(QueueOn(board, PointOf(1)), kTervoxOk);
    EXPECT_EQ(QueueOn(board, PointOf(2)), kTervoxOk);
    // The second pass of the loop fails at the same place, which shows that the calls are counted
    // afresh from each start and not over the board's life.
    EXPECT_EQ(QueueOn(board, PointOf(3)), 9U);
    EXPECT_EQ(board.QueueLength(), 1U);  // the first point has played; the failed one is not in
    EXPECT_EQ(QueueOn(board, PointOf(4)), kTervoxOk);
    EXPECT_EQ(board.QueueLength(), 2U);
    ASSERT_EQ(board.Tervox_Stop(0), kTervoxOk);
  }
}

TEST(SimulatedBoardFaultsTest, QueueFailsOnEveryCallWithoutACallNumber) {
  test_support::FakeClock clock;
  simboard::Faults faults;
  faults.queue = 21;
  SimulatedBoard board(
      clock.Reader(), [] { return true; }, faults);
  ASSERT_EQ(board.Tervox_Start(0, 2.5, 25), kTervoxOk);
  for (int call = 0; call < 5; ++call) {
    // The injected code is the one for a full queue, so a caller sees a full queue although
    // nothing has been taken. With queueCall left at its default, no call gets through.
    EXPECT_EQ(QueueOn(board, PointOf(1)), kTervoxQueueFull);
  }
  EXPECT_EQ(board.QueueLength(), 0U);
}

}  // namespace
