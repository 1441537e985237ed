// The store: the staircase per pixel column at any zoom, from the samples and from the summary,
// memory that stops growing, marks, and runs appended to one file.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pulse_code.h"
#include "pulse_trace.h"
#include "trace_reader.h"

namespace {

using scope::Codes;
using scope::ColumnEnvelope;
using test_support::FirstPointUs;
using test_support::kTracePeriodUs;
using test_support::PulseTrainTrace;

constexpr std::int64_t kStartUs = 1000;
const std::int64_t kFirstUs = FirstPointUs(kStartUs);

std::uint16_t Step(std::uint64_t point) {
  return PulseCode(static_cast<std::uint8_t>(point + 1));
}

void Read(scope::TraceStore& store, const std::string& text) {
  scope::TraceReader reader(store);
  reader.Feed(text);
}

TEST(ScopeTraceStore, EnvelopeHoldsEachCodeForItsSlot) {
  scope::TraceStore store;
  Read(store, PulseTrainTrace(32, kStartUs));

  // Two columns a slot: each column holds exactly its slot's code, on all three channels.
  std::vector<ColumnEnvelope> columns(64);
  store.Envelope(kFirstUs, kFirstUs + 32 * kTracePeriodUs, columns);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(columns[i].valid);
    const std::uint16_t code = Step(i / 2);
    // A column where a slot begins also shows the code held up to it: the step's riser.
    const std::uint16_t before = i % 2 == 0 && i > 0 ? Step(i / 2 - 1) : code;
    EXPECT_EQ(columns[i].min,
              (Codes{std::min(code, before), std::min(code, before), std::min(code, before)}));
    EXPECT_EQ(columns[i].max[2], std::max(code, before));
  }

  // Four slots a column: the lowest and highest codes among them.
  std::vector<ColumnEnvelope> wide(8);
  store.Envelope(kFirstUs, kFirstUs + 32 * kTracePeriodUs, wide);
  EXPECT_EQ(wide[0].min[0], 32768);
  EXPECT_EQ(wide[0].max[0], 51551);  // points 0 to 3: 49151, 32768, 51551, 32768
  EXPECT_EQ(wide[2].max[1], 65535);  // points 8 to 11 hold the full-scale pulse

  // Nothing before the first sample, nothing after the end of the trace.
  std::vector<ColumnEnvelope> around(4);
  store.Envelope(kFirstUs - 40 * kTracePeriodUs, kFirstUs + 72 * kTracePeriodUs, around);
  EXPECT_FALSE(around[0].valid);
  EXPECT_TRUE(around[1].valid);
  EXPECT_TRUE(around[2].valid);
  EXPECT_FALSE(around[3].valid);
}

TEST(ScopeTraceStore, LongTracesKeepTheirShapeInBoundedMemory) {
  scope::TraceStoreLimits limits;
  limits.samples = 256;
  limits.buckets = 64;
  limits.marks = 16;
  scope::TraceStore store(limits);
  scope::TraceReader reader(store);
  reader.Feed(PulseTrainTrace(10'000, kStartUs));
  const std::size_t memory = store.MemoryBytes();
  reader.Feed(PulseTrainTrace(90'000, kStartUs, 10'000));
  const std::int64_t lastUs = kFirstUs + 99'999 * kTracePeriodUs;
  reader.Feed(std::to_string(lastUs + 100) + ",stop,,,\n" + std::to_string(lastUs + 200) +
              ",direct,0,0,0\n");
  EXPECT_EQ(store.MemoryBytes(), memory);
  EXPECT_EQ(store.PointsPlayed(), 100'000u);
  EXPECT_GT(store.BucketUs(), 1000);

  // The whole trace, long gone from the ring, from the summary: the train between the baseline
  // and full scale in every column, then the fall to 0 at the end.
  std::vector<ColumnEnvelope> columns(20);
  store.Envelope(kFirstUs, store.EndUs() + 1, columns);
  for (std::size_t i = 0; i + 1 < columns.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(columns[i].valid);
    EXPECT_EQ(columns[i].min[0], 32768);
    EXPECT_EQ(columns[i].max[0], 65535);
  }
  EXPECT_EQ(columns.back().min, (Codes{0, 0, 0}));

  // The marks of the end are there, with their kinds.
  const auto marks = store.MarksIn(lastUs, store.EndUs() + 1);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].kind, scope::MarkKind::Stop);
  EXPECT_EQ(marks[1].kind, scope::MarkKind::Direct);
}

TEST(ScopeTraceStore, SummaryKeepsEveryOnePointDip) {
  scope::TraceStoreLimits limits;
  limits.samples = 256;
  limits.buckets = 64;
  scope::TraceStore store(limits);
  scope::TraceReader reader(store);
  // A dip to 0 on channel 0 at a few points spread through 100 000, the train everywhere else.
  const std::vector<std::uint64_t> dips{1'234, 22'222, 40'001, 55'555, 71'717, 93'000};
  std::string text = "1000,start,2500,25,\n";
  for (std::uint64_t i = 0; i < 100'000; ++i) {
    const bool dip = std::find(dips.begin(), dips.end(), i) != dips.end();
    const std::string code = std::to_string(dip ? 0 : Step(i));
    text += std::to_string(kFirstUs + static_cast<std::int64_t>(i) * kTracePeriodUs) + ",point," +
            code + ",32768,32768\n";
  }
  reader.Feed(text);
  ASSERT_GT(store.BucketUs(), 1000);  // the summary was coarsened several times

  constexpr std::size_t kColumns = 50;
  std::vector<ColumnEnvelope> columns(kColumns);
  const std::int64_t endUs = kFirstUs + 100'000 * kTracePeriodUs;
  store.Envelope(kFirstUs, endUs, columns);
  std::vector<std::size_t> seen;
  for (std::size_t i = 0; i < kColumns; ++i) {
    if (columns[i].min[0] == 0) {
      seen.push_back(i);
    }
  }
  ASSERT_EQ(seen.size(), dips.size());
  for (std::size_t d = 0; d < dips.size(); ++d) {
    // In its own column, or in the one before where its bucket began there.
    const auto column = static_cast<std::size_t>(dips[d] * kColumns / 100'000);
    EXPECT_TRUE(seen[d] == column || seen[d] + 1 == column) << "dip " << d << " in " << seen[d];
  }
}

// The newest bucket, still filling when the buckets run out, is merged like any other: whether it
// is the first or the second of its new pair, and however often the buckets are halved after.
TEST(ScopeTraceStore, ADipInTheNewestBucketOutlivesTheHalving) {
  constexpr std::size_t kBuckets = 8;
  constexpr std::int64_t kBucketUs = 1000;
  for (const std::int64_t firstUs : {std::int64_t{0}, kBucketUs}) {  // even and odd first bucket
    SCOPED_TRACE(firstUs);
    scope::TraceStoreLimits limits;
    limits.samples = 4;  // the dip leaves the ring at once: only the summary holds it
    limits.buckets = kBuckets;
    limits.firstBucketUs = kBucketUs;
    scope::TraceStore store(limits);
    scope::TraceReader reader(store);
    // Two points in each bucket; the newest bucket before they run out holds a dip to 0 and then
    // the train again, so the output held on from it is not the dip.
    constexpr std::size_t kDip = 2 * kBuckets - 2;
    const auto point = [&](std::size_t i) {
      const std::int64_t tUs = firstUs + static_cast<std::int64_t>(i) * kBucketUs / 2;
      reader.Feed(std::to_string(tUs) + ",point," + (i == kDip ? "0" : "100") + ",100,100\n");
    };
    const auto dipShows = [&] {
      std::vector<ColumnEnvelope> columns(2);
      store.Envelope(firstUs, store.EndUs() + 1, columns);
      return std::any_of(columns.begin(), columns.end(),
                         [](const ColumnEnvelope& c) { return c.valid && c.min[0] == 0; });
    };
    std::size_t i = 0;
    for (; i <= 2 * kBuckets; ++i) {
      point(i);
    }
    ASSERT_EQ(store.BucketUs(), 2 * kBucketUs);  // halved once, by the first point past them
    EXPECT_TRUE(dipShows());
    for (; i < 16 * kBuckets; ++i) {
      point(i);
    }
    ASSERT_GE(store.BucketUs(), 8 * kBucketUs);  // halved again and again
    EXPECT_TRUE(dipShows());
  }
}

TEST(ScopeTraceStore, CountsUnderrunsAndMarksTheirEmptySlots) {
  scope::TraceStore store;
  Read(store, "1000,start,2500,25,\n15000,point,1,2,3\n17500,underrun,5,,\n30000,point,4,5,6\n");
  EXPECT_EQ(store.UnderrunSlots(), 5u);
  EXPECT_EQ(store.PeriodUs(), 2500u);
  const auto marks = store.MarksIn(16000, 20000);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].kind, scope::MarkKind::Underrun);
  EXPECT_EQ(marks[0].tUs, 17500);
  EXPECT_EQ(marks[0].endUs, 30000);
}

TEST(ScopeTraceStore, LaysARunAppendedToTheFileAfterTheOneBefore) {
  scope::TraceStore store;
  // The board appends, and each run's clock starts at the library's load.
  Read(store, "5000,direct,0,0,0\n9000,stop,,,\n700,direct,7,7,7\n900,stop,,,\n");
  EXPECT_EQ(store.BeginUs(), 5000);
  EXPECT_EQ(store.EndUs(), 9200);
  const auto marks = store.MarksIn(9000, 9001);
  ASSERT_EQ(marks.size(), 3u);
  EXPECT_EQ(marks[1].kind, scope::MarkKind::NewRun);
  std::vector<ColumnEnvelope> columns(2);
  store.Envelope(9100, 9200, columns);
  EXPECT_EQ(columns[1].max[0], 7);

  // Runs that would carry the time line past any sensible time are left out, not overflowed,
  // and counted as lines not understood.
  scope::TraceStore far;
  scope::TraceReader farReader(far);
  farReader.Feed(
      "1,start,60000000,1,\n4611686018427387904,stop,,,\n0,stop,,,\n"
      "4611686018427387904,underrun,4294967295,,\n0,stop,,,\n1,direct,1,1,1\n");
  EXPECT_EQ(far.Events(), 3u);
  EXPECT_EQ(farReader.BadLines(), 3u);
  EXPECT_GT(far.EndUs(), far.BeginUs());
}

}  // namespace
