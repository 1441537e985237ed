// Trace text as the simulated board writes it, through its own trace writer, while the program
// plays its pulse train: a start, then a point every period (the smallest pulse first), a top-up
// mark every sixth point.
#pragma once

#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>

#include "pulse_code.h"
#include "trace_writer.h"

namespace test_support {

inline constexpr std::int64_t kTracePeriodUs = 2500;

// The time of the first point of PulseTrainTrace(…, startUs).
inline std::int64_t FirstPointUs(std::int64_t startUs) {
  return startUs + 15'000;
}

inline std::string PointLine(std::int64_t tUs, std::uint16_t code) {
  std::ostringstream text;
  board_output::TraceWriter(&text).Point(std::chrono::microseconds{tUs}, code, code, code);
  return text.str();
}

// Points first..first+count-1 of the train started at `startUs` (with its start line when
// `first` is 0).
inline std::string PulseTrainTrace(std::uint64_t count, std::int64_t startUs = 1000,
                                   std::uint64_t first = 0) {
  std::ostringstream text;
  board_output::TraceWriter trace(&text);
  if (first == 0) {
    trace.Start(std::chrono::microseconds{startUs}, std::chrono::microseconds{kTracePeriodUs}, 25);
  }
  for (std::uint64_t i = first; i < first + count; ++i) {
    const std::chrono::microseconds at{FirstPointUs(startUs) +
                                       static_cast<std::int64_t>(i) * kTracePeriodUs};
    if (i % 6 == 0) {
      trace.TopUp(at, 0);
    }
    // The step counter wraps from 255 to 0 on purpose, as the program's does.
    const std::uint16_t code = PulseCode(static_cast<std::uint8_t>(i + 1));
    trace.Point(at, code, code, code);
  }
  return text.str();
}

}  // namespace test_support
