/*
 * Works out where the ticks of the time axis fall and what they say. MakeTimeAxis takes the origin
 * that AxisOriginUs chooses, gets the spacing from AxisStepUs, collects the offsets from the
 * origin and then has FormatTick word each one. Labels are relative to the origin, while a tick's
 * tUs is on the trace's clock.
 */
#include "time_axis.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iomanip>
#include <sstream>

#include "status_line.h"

namespace scope {
namespace {

constexpr std::int64_t kSecondUs = 1'000'000;
constexpr std::int64_t kMinuteUs = 60 * kSecondUs;
constexpr std::int64_t kHourUs = 60 * kMinuteUs;

// Past 10 s, the steps of a clock's face.
constexpr std::array<std::int64_t, 13> kClockSteps{
    20 * kSecondUs, 30 * kSecondUs, kMinuteUs,      2 * kMinuteUs,  5 * kMinuteUs,
    10 * kMinuteUs, 15 * kMinuteUs, 20 * kMinuteUs, 30 * kMinuteUs, kHourUs,
    2 * kHourUs,    3 * kHourUs,    6 * kHourUs};

// U+2212, the minus sign, in UTF-8.
constexpr const char* kMinus = "\xE2\x88\x92";

// Division truncates toward zero, which already rounds negatives up, so only a positive remainder
// adds one: 7 by 2 gives 4, -7 by 2 gives -3. `b` must be positive.
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) {
  return a / b + (a % b != 0 && a > 0);
}

// The decimals that `stepUs` needs in a unit of `unitUs`.
int Decimals(std::int64_t stepUs, std::int64_t unitUs) {
  int decimals = 0;
  // A step of 20 in a unit of 1,000 fails to divide by 1,000 and 100 but divides by 10, giving two
  // decimals. Units must be powers of ten.
  for (std::int64_t precision = unitUs; precision > 1 && stepUs % precision != 0; precision /= 10) {
    ++decimals;
  }
  return decimals;
}

}  // namespace

std::int64_t AxisOriginUs(const SweepWindow& window, std::int64_t traceBeginUs) {
  if (window.triggered) {
    return window.triggerUs;
  }
  return std::max(window.fromUs, traceBeginUs);
}

std::int64_t AxisStepUs(std::int64_t spanUs) {
  // Rounding up keeps ten steps from falling short of the span, and the floor of 1 covers an empty
  // one.
  const std::int64_t least = CeilDiv(std::max<std::int64_t>(spanUs, 1), kDivisions);
  for (std::int64_t decade = 1; decade <= 10 * kSecondUs; decade *= 10) {
    for (const std::int64_t mantissa : {1, 2, 5}) {
      // The upper limit hands longer steps to the clock's table: a need of 25 s gets 30 s there,
      // not 50 s.
      if (mantissa * decade >= least && mantissa * decade <= 10 * kSecondUs) {
        return mantissa * decade;
      }
    }
  }
  for (const std::int64_t step : kClockSteps) {
    if (step >= least) {
      return step;
    }
  }
  // A need of 13 h rounds up to two half days, 24 h.
  return CeilDiv(least, 12 * kHourUs) * 12 * kHourUs;
}

TimeAxis MakeTimeAxis(const SweepWindow& window, std::int64_t originUs) {
  TimeAxis axis;
  if (window.spanUs <= 0) {
    return axis;
  }
  axis.stepUs = AxisStepUs(window.spanUs);
  const std::int64_t endUs = window.fromUs + window.spanUs;
  // Before the trigger, the pre-trigger part; otherwise the origin is the first tick.
  std::int64_t k = window.triggered ? CeilDiv(window.fromUs - originUs, axis.stepUs) : 0;
  std::vector<std::int64_t> offsets;
  // `k` may start negative: a window opening 5,000 before its trigger with a step of 5,000 starts
  // at -1. A tick exactly on the right edge is included.
  for (; originUs + k * axis.stepUs <= endUs; ++k) {
    offsets.push_back(k * axis.stepUs);
  }
  // The unit of every label depends on the farthest offset, so all offsets are gathered before any
  // is worded.
  std::int64_t largest = 0;
  for (const std::int64_t offset : offsets) {
    largest = std::max<std::int64_t>(largest, std::llabs(offset));
  }
  for (const std::int64_t offset : offsets) {
    axis.ticks.push_back({originUs + offset, FormatTick(offset, axis.stepUs, largest)});
  }
  return axis;
}

std::string FormatTick(std::int64_t offsetUs, std::int64_t stepUs, std::int64_t largestUs) {
  if (offsetUs == 0) {
    return "0";
  }
  const std::int64_t magnitude = std::llabs(offsetUs);
  std::string text = offsetUs < 0 ? kMinus : "";
  // Exactly one minute still reads "60 s"; beyond it each label picks its own units.
  if (largestUs > kMinuteUs) {
    return text + FormatDuration(magnitude);
  }
  std::int64_t unitUs = kSecondUs;
  std::string unit = " s";
  // With a largest time of 5,000 and a step of 500, offset 2,500 reads "2.5 ms".
  if (largestUs <= 1'000) {
    unitUs = 1;
    unit = std::string(" ") + kMicroseconds;
  } else if (largestUs <= kSecondUs) {
    unitUs = 1'000;
    unit = " ms";
  }
  std::ostringstream number;
  number << std::fixed << std::setprecision(Decimals(stepUs, unitUs))
         << static_cast<double>(magnitude) / static_cast<double>(unitUs);
  return text + number.str() + unit;
}

}  // namespace scope
