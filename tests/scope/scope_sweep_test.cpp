// The sweep: the trigger holds the pulse train still, the time steps, the pixel mapping, and what
// the sweep's controls make of it.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "pulse_trace.h"
#include "sweep.h"
#include "sweep_control.h"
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
  EXPECT_EQ(steps[scope::NearestTimePerDivStep(5'000)], 5'000);
  EXPECT_EQ(steps[scope::TimePerDivStepHolding(3'600'000'000)], 600'000'000);  // an hour in 10 min
  EXPECT_EQ(steps[scope::TimePerDivStepHolding(40'000)], 5'000);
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

// The controls on 400 points of the pulse train: from its start at 1 ms to the end of its last
// slot at 1016 ms, with a full-scale pulse every 40 ms from 36 ms on.
TEST(ScopeSweepControl, EachControlGivesTheSweepItShouldFromWhereverItIs) {
  scope::TraceStore store;
  scope::TraceReader reader(store);
  reader.Feed(PulseTrainTrace(400, kStartUs));
  ASSERT_EQ(store.BeginUs(), 1'000);
  ASSERT_EQ(store.EndUs(), 1'016'000);
  using Step = std::function<void(scope::SweepControl&)>;
  const Step shown = [](scope::SweepControl& sweep) { sweep.Sweep(); };
  const Step stop = [](scope::SweepControl& sweep) { sweep.SetRunning(false); };
  const Step run = [](scope::SweepControl& sweep) { sweep.SetRunning(true); };
  const Step start = [](scope::SweepControl& sweep) { sweep.GoToStart(); };
  const Step whole = [](scope::SweepControl& sweep) { sweep.ShowWholeTrace(); };
  const Step noTrigger = [](scope::SweepControl& sweep) {
    sweep.SetTrigger({false, 0, scope::kLargestPulseLevel});
  };
  const auto pan = [](double share) -> Step {
    return [share](scope::SweepControl& sweep) { sweep.Pan(share); };
  };
  const auto zoom = [](int steps, double anchor) -> Step {
    return [steps, anchor](scope::SweepControl& sweep) { sweep.Zoom(steps, anchor); };
  };
  const auto pick = [](std::size_t step) -> Step {
    return [step](scope::SweepControl& sweep) { sweep.SetTimePerDivStep(step, 0.5); };
  };
  struct Shown {
    bool running;
    std::int64_t fromUs;
    std::int64_t spanUs;
    std::int64_t timePerDivUs;
    const char* state;
  };
  struct Row {
    const char* name;
    std::vector<Step> steps;
    Shown shown;
  };
  const Row rows[] = {
      // The newest complete sweep from a trigger: the pulse at 956 ms, a tenth in.
      {"running: the newest triggered sweep",
       {},
       {true, 951'000, 50'000, 5'000, "running, triggered"}},
      {"running without the trigger: the newest 50 ms",
       {noTrigger},
       {true, 966'000, 50'000, 5'000, "running"}},
      {"stopped: the sweep last shown held",
       {shown, stop},
       {false, 951'000, 50'000, 5'000, "stopped"}},
      {"a division back stops the run",
       {shown, pan(-0.1)},
       {false, 946'000, 50'000, 5'000, "stopped"}},
      {"on past the end: a tenth stays on the trace",
       {shown, pan(1), pan(1)},
       {false, 1'011'000, 50'000, 5'000, "stopped"}},
      {"the start", {shown, start}, {false, 1'000, 50'000, 5'000, "stopped"}},
      {"back past the start: a tenth stays on the trace",
       {shown, start, pan(-1)},
       {false, -44'000, 50'000, 5'000, "stopped"}},
      {"running again after a pan: the newest",
       {shown, pan(-1), run},
       {true, 951'000, 50'000, 5'000, "running, triggered"}},
      // 20 ms: the pulse at 996 ms has its sweep complete.
      {"zoomed in while running: only the step",
       {shown, zoom(1, 0.5)},
       {true, 994'000, 20'000, 2'000, "running, triggered"}},
      {"zoomed in while stopped: the middle stays",
       {shown, stop, zoom(1, 0.5)},
       {false, 966'000, 20'000, 2'000, "stopped"}},
      {"zoomed out around the left edge: the left edge stays",
       {shown, stop, zoom(-1, 0)},
       {false, 951'000, 100'000, 10'000, "stopped"}},
      {"a step picked while stopped: around the middle",
       {shown, stop, pick(4)},
       {false, 966'000, 20'000, 2'000, "stopped"}},
      // A tenth of the sweep before the pulse at 996 ms.
      {"zoomed in past the finest step",
       {zoom(100, 0.5)},
       {true, 995'900, 1'000, 100, "running, triggered"}},
      {"zoomed out past the coarsest step, stopped: the middle stays",
       {shown, stop, zoom(-100, 0.5)},
       {false, -2'999'024'000, 6'000'000'000, 600'000'000, "stopped"}},
      {"zoomed in around a right edge past the end: a tenth stays on the trace",
       {shown, pan(1), pan(1), zoom(1, 1)},
       {false, 1'014'000, 20'000, 2'000, "stopped"}},
      // 1015 ms and a fiftieth more, in the step whose ten divisions hold it.
      {"the whole trace", {whole}, {false, 1'000, 1'035'300, 200'000, "stopped"}},
      {"panned from the whole trace: its length kept",
       {whole, pan(0.1)},
       {false, 104'530, 1'035'300, 200'000, "stopped"}},
      {"zoomed in from the whole trace: the step below the one that holds it",
       {whole, zoom(1, 0)},
       {false, 1'000, 1'000'000, 100'000, "stopped"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    scope::SweepControl sweep(store);
    for (const Step& step : row.steps) {
      step(sweep);
    }
    const scope::SweepWindow window = sweep.Sweep();
    EXPECT_EQ(sweep.Running(), row.shown.running);
    EXPECT_EQ(window.fromUs, row.shown.fromUs);
    EXPECT_EQ(window.spanUs, row.shown.spanUs);
    EXPECT_EQ(scope::TimePerDivSteps()[sweep.TimePerDivStep()], row.shown.timePerDivUs);
    EXPECT_EQ(sweep.State(), row.shown.state);
  }
}

// Whatever the user does while the trace grows, a stopped sweep that was moved keeps a tenth of
// itself on the trace (all of a trace shorter than that), and every sweep is as long as its step's
// ten divisions or as the whole trace was when it was asked for.
TEST(ScopeSweepControl, RandomControlsNeverLoseTheTrace) {
  const auto seed = std::random_device{}();
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 random(seed);
  scope::TraceStore store;
  scope::TraceReader reader(store);
  std::uint64_t points = 1;
  reader.Feed(PulseTrainTrace(points, kStartUs));
  scope::SweepControl sweep(store);
  // The span of the whole trace while it is shown; none (-1) otherwise.
  std::int64_t wholeSpanUs = -1;
  const auto steps = static_cast<int>(scope::TimePerDivSteps().size());
  for (int action = 0; action < 20'000; ++action) {
    std::uniform_real_distribution<double> share(-3.0, 3.0);
    std::uniform_real_distribution<double> anchor(0.0, 1.0);
    // Growing, the trace may leave a sweep longer than itself short of its new end.
    bool moved = true;
    switch (std::uniform_int_distribution<int>(0, 7)(random)) {
      case 0:
        sweep.Pan(share(random));
        break;
      case 1:
        sweep.Zoom(std::uniform_int_distribution<int>(-4, 4)(random), anchor(random));
        wholeSpanUs = -1;
        break;
      case 2:
        sweep.SetTimePerDivStep(
            static_cast<std::size_t>(std::uniform_int_distribution<int>(0, steps - 1)(random)),
            anchor(random));
        wholeSpanUs = -1;
        break;
      case 3:
        sweep.ShowWholeTrace();
        wholeSpanUs = scope::WholeTrace(store).spanUs;
        break;
      case 4:
        sweep.GoToStart();
        break;
      case 5:
        sweep.SetRunning(std::uniform_int_distribution<int>(0, 1)(random) == 1);
        if (sweep.Running()) {
          wholeSpanUs = -1;
        }
        moved = false;
        break;
      default: {
        const std::uint64_t more = std::uniform_int_distribution<std::uint64_t>(1, 50)(random);
        reader.Feed(PulseTrainTrace(more, kStartUs, points));
        points += more;
        moved = false;
      }
    }
    const scope::SweepWindow window = sweep.Sweep();
    ASSERT_LT(sweep.TimePerDivStep(), scope::TimePerDivSteps().size());
    const std::int64_t stepSpanUs =
        scope::TimePerDivSteps()[sweep.TimePerDivStep()] * scope::kDivisions;
    ASSERT_TRUE(window.spanUs == stepSpanUs || (!sweep.Running() && window.spanUs == wholeSpanUs))
        << "after action " << action << ": a span of " << window.spanUs;
    if (moved && !sweep.Running()) {
      const std::int64_t onTrace = std::min(window.fromUs + window.spanUs, store.EndUs()) -
                                   std::max(window.fromUs, store.BeginUs());
      ASSERT_GE(onTrace, std::min(window.spanUs / 10, store.EndUs() - store.BeginUs()))
          << "after action " << action << ": " << window.fromUs << " + " << window.spanUs;
    }
  }
}

}  // namespace
