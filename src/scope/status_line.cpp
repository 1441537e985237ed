#include "status_line.h"

#include <cstdlib>
#include <iomanip>
#include <sstream>

namespace scope {
namespace {

std::string Decimal(double value, int significant) {
  std::ostringstream text;
  text << std::setprecision(significant) << value;
  return text.str();
}

}  // namespace

std::string FormatDuration(std::int64_t us) {
  const auto magnitude = static_cast<double>(std::llabs(us));
  const std::string sign = us < 0 ? "-" : "";
  if (magnitude < 1e3) {
    return sign + std::to_string(std::llabs(us)) + " us";
  }
  if (magnitude < 1e6) {
    return sign + Decimal(magnitude / 1e3, 4) + " ms";
  }
  if (magnitude < 60e6) {
    return sign + Decimal(magnitude / 1e6, 4) + " s";
  }
  const std::int64_t seconds = std::llabs(us) / 1'000'000;
  std::string text = sign + std::to_string(seconds / 60) + " min";
  if (seconds % 60 != 0) {
    text += " " + std::to_string(seconds % 60) + " s";
  }
  return text;
}

std::string FormatTime(std::int64_t us) {
  std::ostringstream text;
  text << (us < 0 ? "-" : "") << std::llabs(us) / 1'000'000 << '.' << std::setw(6)
       << std::setfill('0') << std::llabs(us) % 1'000'000 << " s";
  return text.str();
}

std::string StatusLine(const TraceReader& reader, const SweepWindow& window) {
  const TraceStore& store = reader.Store();
  std::string text = std::to_string(store.PointsPlayed()) + " points played, " +
                     std::to_string(store.UnderrunSlots()) + " underrun slots, point period " +
                     (store.PeriodUs() > 0 ? FormatDuration(store.PeriodUs()) : "unknown") +
                     ", showing " + FormatTime(window.fromUs) + " + " +
                     FormatDuration(window.spanUs) + " (" +
                     FormatDuration(window.spanUs / kDivisions) + "/div)";
  if (reader.BadLines() > 0) {
    text += ", " + std::to_string(reader.BadLines()) +
            (reader.BadLines() == 1 ? " line" : " lines") + " not understood (first: line " +
            std::to_string(reader.FirstBadLine()) + ")";
  }
  return text;
}

}  // namespace scope
