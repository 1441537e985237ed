/*
 * Words times and the state of the trace as text. StatusLine puts together counts from the reader
 * and its store with the window's extent, passing each time through FormatDuration, for lengths,
 * or FormatTime, for positions on the trace's clock. Nothing is kept between calls.
 */
#include "status_line.h"

#include <cstdlib>
#include <iomanip>
#include <sstream>
#include <utility>

#include "time_axis.h"

namespace scope {

std::string FormatDuration(std::int64_t us) {
  std::ostringstream text;
  // The precision counts significant digits, not decimals, and trailing zeros are dropped: 2,500
  // gives "2.5 ms" and 1,234,567 gives "1.235 s".
  text << std::setprecision(4) << (us < 0 ? "-" : "");
  const std::int64_t magnitude = std::llabs(us);
  if (magnitude < 1'000) {
    text << magnitude << ' ' << kMicroseconds;
  } else if (magnitude < 1'000'000) {
    text << static_cast<double>(magnitude) / 1e3 << " ms";
  } else if (magnitude < 60'000'000) {
    text << static_cast<double>(magnitude) / 1e6 << " s";
  } else {
    // Hours, minutes and seconds, leaving out those that are 0.
    const std::int64_t seconds = magnitude / 1'000'000;
    // The gap stays empty until a part is written, so 3,725 s reads "1 h 2 min 5 s" with no
    // leading space. Fractions of a second are already cut off.
    const char* gap = "";
    for (const auto& [count, unit] :
         {std::pair{seconds / 3600, " h"}, std::pair{seconds % 3600 / 60, " min"},
          std::pair{seconds % 60, " s"}}) {
      if (count != 0) {
        text << gap << count << unit;
        gap = " ";
      }
    }
  }
  return text.str();
}

std::string FormatTime(std::int64_t us) {
  std::ostringstream text;
  // The sign is written apart because the whole seconds may be 0 and would lose it: -500,000 reads
  // "-0.500000 s".
  text << (us < 0 ? "-" : "") << std::llabs(us) / 1'000'000 << '.' << std::setw(6)
       << std::setfill('0') << std::llabs(us) % 1'000'000 << " s";
  return text.str();
}

std::string StatusLine(const TraceReader& reader, const SweepWindow& window) {
  const TraceStore& store = reader.Store();
  std::ostringstream text;
  text << store.PointsPlayed() << " points played, " << store.UnderrunSlots()
       << " underrun slots, point period "
       << (store.PeriodUs() > 0 ? FormatDuration(store.PeriodUs()) : "unknown") << ", showing ";
  if (ShowsWholeTrace(store, window)) {
    text << "the whole trace, " << FormatDuration(store.EndUs() - store.BeginUs());
  } else {
    text << FormatTime(window.fromUs) << " + " << FormatDuration(window.spanUs);
  }
  // AxisStepUs also spaces the time axis, so the two agree even when the span is not ten of the
  // sweep's own steps.
  text << " (" << FormatDuration(AxisStepUs(window.spanUs)) << "/div)";
  if (reader.BadLines() > 0) {
    text << ", " << reader.BadLines() << (reader.BadLines() == 1 ? " line" : " lines")
         << " not understood (first: line " << reader.FirstBadLine() << ")";
  }
  return text.str();
}

}  // namespace scope
