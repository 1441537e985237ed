// The sweep: the trigger holds the pulse train still, the time steps, and the pixel mapping.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pulse_trace.h"
#include "sweep.h"
#include "trace_reader.h"

namespace {

using test_support::FirstPointUs;
using test_support::kTracePeriodUs;
using test_support::PointLine;
using test_support::PulseTrainTrace;

constexpr std::int64_t kStartUs = 1000;
constexpr std::int64_t kSpanUs = 50'000;  // the default 5 ms a division

TEST(ScopeSweep, TriggerFindsTheFullScalePulseInEverySweep) {
  scope::TraceStore store;
  scope::TraceReader reader(store);
  const scope::Trigger trigger;  // the default: channel 0, between the two largest pulses
  std::set<std::int64_t> sweeps;
  const std::uint64_t chunk = 7;  // not a multiple of the 16-point cycle
  for (std::uint64_t first = 0; first < 2000; first += chunk) {
    reader.Feed(PulseTrainTrace(chunk, kStartUs, first));
    if (store.EndUs() - store.BeginUs() < 2 * kSpanUs) {
      continue;
    }
    const scope::SweepWindow sweep = scope::LiveSweep(store, kSpanUs, trigger);
    ASSERT_TRUE(sweep.triggered) << "after point " << first;
    const std::int64_t triggerUs = sweep.fromUs + kSpanUs / 10;
    const std::int64_t slot = (triggerUs - FirstPointUs(kStartUs)) / kTracePeriodUs;
    EXPECT_EQ((triggerUs - FirstPointUs(kStartUs)) % kTracePeriodUs, 0);
    EXPECT_EQ(slot % 16, 8) << "after point " << first;  // step 9, full scale
    // The sweep is complete and the newest such.
    EXPECT_LE(sweep.fromUs + kSpanUs, store.EndUs());
    EXPECT_GT(sweep.fromUs + kSpanUs, store.EndUs() - 16 * kTracePeriodUs);
    sweeps.insert(sweep.fromUs);
  }
  EXPECT_GT(sweeps.size(), 50u);
}

// A level the channel reaches exactly counts as crossed, but only from below it.
TEST(ScopeSweep, ASampleExactlyAtTheLevelAfterOneBelowItTriggers) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> codes;  // channel 0, a point every slot from FirstPointUs
    std::optional<std::size_t> edge;   // the point the trigger fires on
  };
  constexpr std::uint16_t kLevel = 500;
  const std::vector<Case> cases{
      {"below, then exactly at the level", {100, 500, 500}, 1},
      {"below, then one under the level", {100, 499, 100}, std::nullopt},
      {"at the level already: no rise", {500, 500, 500}, std::nullopt},
      {"the latest of two rises", {100, 500, 499, 500, 600}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scope::TraceStore store;
    scope::TraceReader reader(store);
    std::string text = "1000,start,2500,25,\n";
    for (std::size_t i = 0; i < c.codes.size(); ++i) {
      text += PointLine(FirstPointUs(kStartUs) + static_cast<std::int64_t>(i) * kTracePeriodUs,
                        c.codes[i]);
    }
    reader.Feed(text);
    const auto edge = store.LastRisingEdge(0, kLevel, store.BeginUs(), store.EndUs(), 100);
    ASSERT_EQ(edge.has_value(), c.edge.has_value());
    if (edge) {
      EXPECT_EQ(*edge,
                FirstPointUs(kStartUs) + static_cast<std::int64_t>(*c.edge) * kTracePeriodUs);
    }
  }

  // The pulse train with the level set to full scale, the code its largest pulse reaches exactly.
  scope::TraceStore store;
  scope::TraceReader reader(store);
  reader.Feed(PulseTrainTrace(200, kStartUs));
  const scope::SweepWindow sweep = scope::LiveSweep(store, kSpanUs, {true, 0, 65535});
  ASSERT_TRUE(sweep.triggered);
  EXPECT_EQ((sweep.triggerUs - FirstPointUs(kStartUs)) / kTracePeriodUs % 16, 8);  // full scale
  EXPECT_EQ(sweep.fromUs, sweep.triggerUs - kSpanUs / 10);
}

TEST(ScopeSweep, RunsFreeWithoutATriggerOrWhenNothingCrossesTheLevel) {
  scope::TraceStore store;
  scope::TraceReader reader(store);
  reader.Feed(PulseTrainTrace(100, kStartUs));
  const scope::Trigger unreachable{true, 1, 0};  // nothing rises from below 0
  scope::Trigger off;
  off.enabled = false;
  for (const scope::Trigger& trigger : {unreachable, off}) {
    const scope::SweepWindow sweep = scope::LiveSweep(store, kSpanUs, trigger);
    EXPECT_FALSE(sweep.triggered);
    EXPECT_EQ(sweep.fromUs + sweep.spanUs, store.EndUs());
  }
}

TEST(ScopeSweep, TimeStepsReachFromUnderASlotToMinutes) {
  const auto steps = scope::TimePerDivSteps();
  EXPECT_LT(steps.front(), kTracePeriodUs);
  EXPECT_GE(steps.back(), 60'000'000);
  EXPECT_EQ(steps[scope::NearestTimePerDiv(5'000)], 5'000);
  EXPECT_EQ(steps[scope::TimePerDivToShow(3'600'000'000)], 600'000'000);  // an hour in 10 min
  EXPECT_EQ(steps[scope::TimePerDivToShow(40'000)], 5'000);
}

TEST(ScopeSweep, MapsCodesToRowsAndZoomsAroundItsAnchor) {
  EXPECT_EQ(scope::CodeToRow(65535, 10, 101), 10);
  EXPECT_EQ(scope::CodeToRow(0, 10, 101), 110);
  EXPECT_EQ(scope::CodeToRow(32768, 10, 101), 60);
  // The time under the anchor stays put.
  EXPECT_EQ(scope::ZoomFrom(1'000'000, 100'000, 50'000, 0.5), 1'025'000);
  EXPECT_EQ(scope::ZoomFrom(1'000'000, 100'000, 200'000, 0.0), 1'000'000);
  const scope::SweepWindow window{1'000'000, 100'000, false};
  EXPECT_DOUBLE_EQ(scope::TimeToColumn(1'050'000, window, 100, 1000), 600.0);
}

}  // namespace
