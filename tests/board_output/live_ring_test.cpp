#include "live_ring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using board_output::Event;
using board_output::EventKind;

// A ring in ordinary memory, aligned as a mapping is.
struct Block {
  explicit Block(std::uint32_t capacity)
      : words(live::RingBytes(capacity) / sizeof(std::uint64_t)),
        writer(Bytes(), capacity, 4321, 1'700'000'000'000'000, std::string_view("brellix-test")) {}
  std::span<std::byte> Bytes() { return std::as_writable_bytes(std::span<std::uint64_t>(words)); }
  // The words as the writer stores them, for a test to stop it halfway through an event.
  live::RingHeader& Header() { return *reinterpret_cast<live::RingHeader*>(Bytes().data()); }
  live::RingSlot& Slot(std::uint64_t n) {
    return reinterpret_cast<live::RingSlot*>(Bytes().data() + live::kHeaderBytes)[n];
  }
  std::vector<std::uint64_t> words;
  live::RingWriter writer;
};

Event Numbered(std::uint64_t n) {
  // Every field follows from n, so an event made of two events' words shows.
  const auto low = static_cast<std::uint32_t>(n);
  return {static_cast<std::int64_t>(n * 2500),
          static_cast<EventKind>(n % board_output::kEvents.size()),
          {low, ~low, low * 7 + 1}};
}

std::vector<Event> Events(const live::RingReader::Read& read) {
  return {read.events.begin(), read.events.end()};
}

TEST(LiveRing, EveryKindAndTheWidestFieldsComeBackAsWritten) {
  Block block(8);
  const std::vector<Event> written = {
      {0, EventKind::Range, {3, 0, 0}},
      {1, EventKind::Direct, {65535, 0, 32768}},
      {2, EventKind::Start, {60'000'000, 1'000'000, 0}},
      {3, EventKind::Topup, {24, 0, 0}},
      {INT64_MAX, EventKind::Point, {65535, 65535, 65535}},
      {-5, EventKind::Underrun, {UINT32_MAX, 0, 0}},
      {7, EventKind::Stop, {0, 0, 0}},
  };
  live::RingReader reader(block.Bytes());
  for (const Event& event : written) {
    block.writer.Publish(event);
  }
  const auto read = reader.ReadNew();
  EXPECT_EQ(read.lost, 0u);
  EXPECT_EQ(Events(read), written);
  EXPECT_TRUE(reader.ReadNew().events.empty());
}

TEST(LiveRing, HeaderNamesTheBoardAndAForeignBlockIsNoRing) {
  Block block(16);
  const live::RingReader reader(block.Bytes());
  EXPECT_EQ(reader.Header().pid, 4321);
  EXPECT_EQ(reader.Header().startedUnixUs, 1'700'000'000'000'000);
  EXPECT_STREQ(reader.Header().program.data(), "brellix-test");
  EXPECT_TRUE(live::IsRing(block.Bytes()));
  EXPECT_FALSE(live::IsRing(block.Bytes().first(block.Bytes().size() - 1)));
  block.words[0] ^= 1;
  EXPECT_FALSE(live::IsRing(block.Bytes()));
}

TEST(LiveRing, AReaderWholeRingsBehindIsToldWhatItLostAndGetsOnlyTheNewest) {
  Block block(8);
  live::RingReader reader(block.Bytes());
  for (std::uint64_t n = 0; n < 30; ++n) {
    block.writer.Publish(Numbered(n));
  }
  const auto read = reader.ReadNew();
  // The oldest slot is the one the writer takes next: it is never handed over.
  ASSERT_EQ(read.events.size(), 7u);
  EXPECT_EQ(read.lost, 23u);
  for (std::size_t i = 0; i < read.events.size(); ++i) {
    EXPECT_EQ(read.events[i], Numbered(23 + i)) << i;
  }
}

TEST(LiveRing, AReaderAttachedLateStartsWithWhatTheRingHoldsAndLosesNothing) {
  Block block(16);
  for (std::uint64_t n = 0; n < 100; ++n) {
    block.writer.Publish(Numbered(n));
  }
  live::RingReader reader(block.Bytes());
  const auto read = reader.ReadNew();
  EXPECT_EQ(read.lost, 0u);
  ASSERT_FALSE(read.events.empty());
  EXPECT_EQ(read.events.back(), Numbered(99));
  EXPECT_EQ(read.events.front(), Numbered(100 - read.events.size()));
}

TEST(LiveRing, AReaderLearnsTheLatestStartAfterTheRingWroteItOver) {
  Block block(8);
  const live::RingReader reader(block.Bytes());
  EXPECT_EQ(reader.LatestStart(), std::nullopt);
  const Event first{100, EventKind::Start, {2500, 25, 0}};
  const Event second{9000, EventKind::Start, {1000, 1'000'000, 0}};
  for (const Event& start : {first, second}) {
    block.writer.Publish(start);
    for (std::int64_t n = 0; n < 20; ++n) {
      block.writer.Publish({start.tUs + n * 2500, EventKind::Point, {1, 2, 3}});
    }
    EXPECT_EQ(reader.LatestStart(), start);
  }
  // The writer caught halfway through a third start, its time stored and its fields not yet.
  live::RingHeader& header = block.Header();
  header.startWriting.store(header.startWriting.load() + 1);
  header.startTUs.store(20000);
  EXPECT_EQ(reader.LatestStart(), std::nullopt);
}

// The plain model: every event ever published, and how far a reader has got.
struct Model {
  std::uint32_t capacity;
  std::vector<Event> published;
  struct Expected {
    std::uint64_t lost = 0;
    std::vector<Event> events;
  };
  // A reader at `next` reading at most `limit`: the newest capacity - 1 events are readable (the
  // oldest slot is the writer's next).
  Expected Read(std::uint64_t& next, std::uint64_t limit) const {
    Expected expected;
    const std::uint64_t count = published.size();
    const std::uint64_t readable = count >= capacity ? count - capacity + 1 : 0;
    if (next < readable) {
      expected.lost = readable - next;
      next = readable;
    }
    for (; next < count && expected.events.size() < limit; ++next) {
      expected.events.push_back(published[static_cast<std::size_t>(next)]);
    }
    return expected;
  }
};

struct Step {
  int reader = -1;  // -1: publish `count` events; else that reader reads at most `count`
  std::uint64_t count = 0;
};

std::string Describe(const std::vector<Step>& steps) {
  std::ostringstream text;
  for (const Step& step : steps) {
    text << (step.reader < 0 ? "publish " : "read" + std::to_string(step.reader) + " ")
         << step.count << "; ";
  }
  return text.str();
}

// Runs `steps` on a real ring with two readers and on the model; the first step where they differ,
// or -1.
int FirstMismatch(std::uint32_t capacity, const std::vector<Step>& steps) {
  Block block(capacity);
  Model model{capacity, {}};
  std::vector<live::RingReader> readers;
  readers.emplace_back(block.Bytes());
  readers.emplace_back(block.Bytes());
  std::vector<std::uint64_t> next(readers.size(), 0);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    if (step.reader < 0) {
      for (std::uint64_t n = 0; n < step.count; ++n) {
        const Event event = Numbered(model.published.size());
        block.writer.Publish(event);
        model.published.push_back(event);
      }
      continue;
    }
    const auto index = static_cast<std::size_t>(step.reader);
    const Model::Expected expected = model.Read(next[index], step.count);
    const auto read = readers[index].ReadNew(step.count);
    if (read.lost != expected.lost || Events(read) != expected.events ||
        readers[index].Next() != next[index]) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Drops steps while the sequence still fails, to the shortest this finds.
std::vector<Step> Shrink(std::uint32_t capacity, std::vector<Step> steps) {
  for (bool shorter = true; shorter;) {
    shorter = false;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      std::vector<Step> without = steps;
      without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
      if (FirstMismatch(capacity, without) >= 0) {
        steps = without;
        shorter = true;
        break;
      }
    }
  }
  return steps;
}

TEST(LiveRing, ReadersAtTheirOwnPaceMatchThePlainModelAfterEveryStep) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 random(seed);
    const std::uint32_t capacity = std::uint32_t{1} << std::uniform_int_distribution(1, 5)(random);
    std::vector<Step> steps;
    for (int i = 0; i < 60; ++i) {
      const int what = std::uniform_int_distribution(0, 2)(random);
      // Up to two rings' worth at once, and reads of any size from one event to all of them.
      steps.push_back({what - 1, std::uniform_int_distribution<std::uint64_t>(
                                     what == 0 ? 0 : 1, 2 * std::uint64_t{capacity})(random)});
      if (what > 0 && std::uniform_int_distribution(0, 3)(random) == 0) {
        steps.back().count = UINT64_MAX;
      }
    }
    const int mismatch = FirstMismatch(capacity, steps);
    if (mismatch >= 0) {
      FAIL() << "seed " << seed << ", capacity " << capacity
             << ", shrunk to: " << Describe(Shrink(capacity, steps));
    }
  }
}

TEST(LiveRing, AReaderFarBehindWithALimitGetsTheLimitFromTheOldestReadable) {
  // Shrunk from the model's sequences: the limit once counted the slot under the writer's hand.
  EXPECT_EQ(FirstMismatch(4, {{-1, 9}, {0, 2}, {0, 5}}), -1);
}

// The writer's moves put between the reader's look at what was published and its copy: it laps
// the slots the reader is about to copy and is caught after the first word of the next event,
// whose slot the reader then copies half old and half new. Only what the writer cannot have
// touched is handed over, and the rest is counted lost.
TEST(LiveRing, AnEventTheWriterTouchedWhileItWasCopiedIsDroppedAndCountedLost) {
  Block block(4);
  for (std::uint64_t n = 0; n < 4; ++n) {
    block.writer.Publish(Numbered(n));
  }
  live::RingReader reader(block.Bytes());
  const auto read = reader.ReadNew(UINT64_MAX, [&block] {
    block.writer.Publish(Numbered(4));
    block.writer.Publish(Numbered(5));
    std::atomic_thread_fence(std::memory_order_release);
    block.Slot(6 % 4).tUs.store(static_cast<std::uint64_t>(Numbered(6).tUs));
  });
  EXPECT_EQ(read.lost, 3u);
  EXPECT_EQ(Events(read), std::vector<Event>{Numbered(3)});
  EXPECT_EQ(reader.Next(), 4u);
}

// A writer in another thread laps a small ring as fast as it can while a reader reads for a while:
// every event handed over must be whole and in order, the lost ones counted.
TEST(LiveRing, AReaderRacingAWriterNeverGetsATornEvent) {
  Block block(4);
  live::RingReader reader(block.Bytes());
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> written{0};
  std::thread writer([&] {
    std::uint64_t n = 0;
    for (; !stop.load(std::memory_order_relaxed); ++n) {
      block.writer.Publish(Numbered(n));
    }
    written = n;
  });
  std::uint64_t expectedNext = 0;
  std::uint64_t lost = 0;
  std::uint64_t seen = 0;
  bool whole = true;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds{400};
  for (bool last = false; !last && whole;) {
    if (std::chrono::steady_clock::now() > until && !stop) {
      stop = true;
      writer.join();
      last = true;
    }
    const auto read = reader.ReadNew();
    expectedNext += read.lost;
    lost += read.lost;
    for (const Event& event : read.events) {
      whole = whole && event == Numbered(expectedNext);
      ++expectedNext;
      ++seen;
    }
  }
  if (!stop) {
    stop = true;
    writer.join();
  }
  ASSERT_TRUE(whole) << "event " << expectedNext - 1 << " came back torn or out of order";
  EXPECT_EQ(expectedNext, written.load());
  EXPECT_EQ(seen + lost, written.load());
  EXPECT_GT(seen, 0u);
  EXPECT_GT(lost, 0u) << "the writer never lapped the reader: nothing was tried";
}

}  // namespace
