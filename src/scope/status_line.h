// The words under the scope's picture: what the trace holds and what the sweep shows.
#pragma once

#include <cstdint>
#include <string>

#include "sweep.h"
#include "trace_reader.h"

namespace scope {

// The unit of microseconds with its micro sign (U+00B5), in UTF-8.
inline constexpr const char* kMicroseconds = "\xC2\xB5s";

// A time for people: "250 µs", "2.5 ms", "1.25 s", "3 min 20 s", "1 h 14 min".
std::string FormatDuration(std::int64_t us);
// A time on the trace's clock in seconds, to the microsecond: "12.345678 s".
std::string FormatTime(std::int64_t us);

// Points played, underrun slots, the point period, the time shown (the whole trace's length when
// all of it is in view), the time per division, and the lines that were not trace lines, if any.
std::string StatusLine(const TraceReader& reader, const SweepWindow& window);

}  // namespace scope
