/*
 * Does the arithmetic of the sweep: which stretch of the trace a window covers and where times and
 * codes land in pixels. LiveSweep and WholeTrace build windows from the store's begin and end,
 * ClampFrom and ZoomFrom give a new left edge for a window of known span, and the last two
 * functions map into the plot. It holds no state apart from constant tables, so callers keep the
 * window.
 */
#include "sweep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace scope {
namespace {

constexpr std::array<std::int64_t, 20> kTimePerDivUs{
    100,       200,        500,        1'000,      2'000,       5'000,      10'000,
    20'000,    50'000,     100'000,    200'000,    500'000,     1'000'000,  2'000'000,
    5'000'000, 10'000'000, 20'000'000, 60'000'000, 120'000'000, 600'000'000};

// Room after the last event in a picture of the whole trace.
constexpr double kWholeTraceSpanPerLength = 1.02;
// The span of a trace with nothing in it yet.
constexpr std::int64_t kEmptySpanUs = 100'000;

}  // namespace

std::span<const std::int64_t> TimePerDivSteps() {
  return kTimePerDivUs;
}

// A tie keeps the shorter step, as the comparison is strict: 150 is 50 away from both 100 and 200
// and gives index 0.
std::size_t NearestTimePerDivStep(std::int64_t timePerDivUs) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < kTimePerDivUs.size(); ++i) {
    if (std::llabs(kTimePerDivUs[i] - timePerDivUs) <
        std::llabs(kTimePerDivUs[best] - timePerDivUs)) {
      best = i;
    }
  }
  return best;
}

// A span of 102,000 does not fit ten divisions of 10,000, so it gets the 20,000 step. Spans beyond
// the largest step's ten divisions get the last index.
std::size_t TimePerDivStepHolding(std::int64_t spanUs) {
  for (std::size_t i = 0; i < kTimePerDivUs.size(); ++i) {
    if (kTimePerDivUs[i] * kDivisions >= spanUs) {
      return i;
    }
  }
  return kTimePerDivUs.size() - 1;
}

SweepWindow LiveSweep(const TraceStore& store, std::int64_t spanUs, const Trigger& trigger) {
  const std::int64_t endUs = store.EndUs();
  if (trigger.enabled) {
    // For a span of 50,000 this is 5,000, so an edge must lie at least 45,000 before the trace's
    // end for the sweep to be full.
    const auto before =
        static_cast<std::int64_t>(std::llround(kTriggerPosition * static_cast<double>(spanUs)));
    // Only a sweep that the trace already fills: the picture never grows at its right edge.
    const auto edge = store.LastRisingEdge(trigger.channel, trigger.level, store.BeginUs(),
                                           endUs - (spanUs - before), kTriggerSearchSamples);
    if (edge) {
      return {*edge - before, spanUs, true, *edge};
    }
  }
  // On a trace shorter than the span this window starts before the trace does.
  return {endUs - spanUs, spanUs, false};
}

SweepWindow WholeTrace(const TraceStore& store) {
  const std::int64_t length = store.EndUs() - store.BeginUs();
  // The fallback keeps the span above 0 for an empty trace or one whose events share a single
  // time; TimeToColumn divides by it.
  const std::int64_t span =
      length > 0 ? std::llround(static_cast<double>(length) * kWholeTraceSpanPerLength)
                 : kEmptySpanUs;
  return {store.BeginUs(), span, false};
}

bool ShowsWholeTrace(const TraceStore& store, const SweepWindow& window) {
  return window.fromUs <= store.BeginUs() && window.fromUs + window.spanUs >= store.EndUs();
}

std::int64_t ClampFrom(const TraceStore& store, std::int64_t fromUs, std::int64_t spanUs) {
  // At least a tenth of the sweep stays on the trace at either end.
  const std::int64_t margin = spanUs / 10;
  // The min matters when the trace is shorter than the margin: it still allows the window that
  // ends at the trace's end, which is where a free-running sweep sits.
  return std::clamp(fromUs, std::min(store.BeginUs() - spanUs + margin, store.EndUs() - spanUs),
                    store.EndUs() - margin);
}

std::int64_t ZoomFrom(std::int64_t fromUs, std::int64_t oldSpanUs, std::int64_t newSpanUs,
                      double anchor) {
  // Zooming a window at 0 from 100,000 to 50,000 around anchor 0.5 holds time 50,000 in place and
  // gives a new left edge of 25,000.
  const double anchorUs = static_cast<double>(fromUs) + anchor * static_cast<double>(oldSpanUs);
  return std::llround(anchorUs - anchor * static_cast<double>(newSpanUs));
}

int CodeToRow(std::uint16_t code, int top, int height) {
  // Rows count downwards, so the scale is turned over. Scaling by height - 1 puts code 0 on the
  // last row rather than one below it.
  const double share = static_cast<double>(kMaxCode - code) / kMaxCode;
  return top + static_cast<int>(std::lround(share * (height - 1)));
}

double TimeToColumn(std::int64_t tUs, const SweepWindow& window, int left, int width) {
  // Times outside the window give columns outside the plot, as nothing is clamped here.
  return left +
         static_cast<double>(tUs - window.fromUs) * width / static_cast<double>(window.spanUs);
}

}  // namespace scope
