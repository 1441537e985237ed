// The scope's sweep: the time-per-division steps, which stretch of the trace a live sweep shows
// (with or without its trigger), panning and zooming a stopped one, and the mapping of times and
// codes to pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "trace_store.h"

namespace scope {

inline constexpr int kDivisions = 10;
// Where the trigger sits in a sweep: a tenth of it shows what came before.
inline constexpr double kTriggerPosition = 0.1;
// Between the two largest pulses, 63136 and full scale 65535: only the largest crosses it, so a
// sweep of the pulse train starts at the same height every time.
inline constexpr std::uint16_t kLargestPulseLevel = 64336;
// How far back a sweep looks for its trigger before it runs free.
inline constexpr std::size_t kTriggerSearchSamples = 100'000;

struct Trigger {
  bool enabled = true;
  int channel = 0;
  std::uint16_t level = kLargestPulseLevel;
};

struct SweepWindow {
  std::int64_t fromUs = 0;
  std::int64_t spanUs = 0;
  bool triggered = false;
  // Where the trigger fired, when triggered.
  std::int64_t triggerUs = 0;
};

// From 100 us to 10 minutes a division, in steps of 1, 2 and 5.
std::span<const std::int64_t> TimePerDivSteps();
// The index of the step nearest to `timePerDivUs`.
std::size_t NearestTimePerDivStep(std::int64_t timePerDivUs);
// The step that shows all of [0, spanUs) in the divisions.
std::size_t TimePerDivStepHolding(std::int64_t spanUs);

// The sweep a running scope shows: the newest sweep that starts at a trigger and is complete,
// else (no trigger, or none found) the newest `spanUs` of the trace.
SweepWindow LiveSweep(const TraceStore& store, std::int64_t spanUs, const Trigger& trigger);

// All of the trace from its first event, with a little room after its last so that a stop and
// the fall to 0 at the very end are seen.
SweepWindow WholeTrace(const TraceStore& store);
// Whether `window` holds all of the trace.
bool ShowsWholeTrace(const TraceStore& store, const SweepWindow& window);

// A stopped sweep moved or resized, kept so that it still shows some of the trace.
std::int64_t ClampFrom(const TraceStore& store, std::int64_t fromUs, std::int64_t spanUs);
// Zooming keeps the time at `anchor` (0 = left edge, 1 = right edge) where it is.
std::int64_t ZoomFrom(std::int64_t fromUs, std::int64_t oldSpanUs, std::int64_t newSpanUs,
                      double anchor);

// Pixel mapping: code 65535 on row `top`, code 0 on row `top + height - 1`.
int CodeToRow(std::uint16_t code, int top, int height);
// The column of time `tUs` in a sweep drawn `width` columns wide from column `left`.
double TimeToColumn(std::int64_t tUs, const SweepWindow& window, int left, int width);

}  // namespace scope
