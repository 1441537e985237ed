// The time axis under the plot: where its divisions fall and what they say, in units a person
// reads ("250 µs", "2.5 ms", "1.5 s", "10 min", "1 h 10 min").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sweep.h"

namespace scope {

struct AxisTick {
  std::int64_t tUs = 0;
  std::string label;
};

struct TimeAxis {
  std::int64_t stepUs = 0;
  std::vector<AxisTick> ticks;
};

// The time the axis counts from: the trigger of a triggered sweep; otherwise the left edge, or
// the trace's start when the left edge lies before it (zoomed out past the start). So the only
// negative labels are those before a trigger.
std::int64_t AxisOriginUs(const SweepWindow& window, std::int64_t traceBeginUs);

// The smallest step that fits `spanUs` into at most kDivisions: 1, 2 and 5 times a power of ten
// from 1 µs to 10 s; then 20 and 30 s, 1, 2, 5, 10, 15, 20 and 30 min, 1, 2, 3 and 6 h; then
// multiples of 12 h.
std::int64_t AxisStepUs(std::int64_t spanUs);

// A tick at each originUs + k·step within [fromUs, fromUs + spanUs], labelled with its time from
// originUs; none before originUs unless originUs is a trigger inside the window.
TimeAxis MakeTimeAxis(const SweepWindow& window, std::int64_t originUs);

// One tick's label. The unit follows the largest time the axis reaches (`largestUs`), so that its
// labels share one; the decimals follow the step, so that they show it and nothing more. Before
// the origin with a minus sign; the origin itself is "0".
std::string FormatTick(std::int64_t offsetUs, std::int64_t stepUs, std::int64_t largestUs);

}  // namespace scope
