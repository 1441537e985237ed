#include "sweep_control.h"

#include <algorithm>

namespace scope {

SweepControl::SweepControl(const TraceStore& store)
    : store_(store), timePerDiv_(NearestTimePerDiv(kDefaultTimePerDivUs)) {}

SweepWindow SweepControl::Sweep() {
  shown_ = running_ ? LiveSweep(store_, SpanUs(), trigger_) : stopped_;
  return shown_;
}

std::string SweepControl::State() const {
  if (!running_) {
    return "stopped";
  }
  return shown_.triggered ? "running, triggered" : "running";
}

std::int64_t SweepControl::SpanUs() const {
  return TimePerDivSteps()[timePerDiv_] * kDivisions;
}

void SweepControl::SetRunning(bool running) {
  if (!running && running_) {
    stopped_ = shown_;
    stopped_.spanUs = SpanUs();
  }
  running_ = running;
}

void SweepControl::Pan(double share) {
  SetRunning(false);
  const auto by = static_cast<std::int64_t>(share * static_cast<double>(stopped_.spanUs));
  stopped_.fromUs = ClampFrom(store_, stopped_.fromUs + by, stopped_.spanUs);
}

void SweepControl::GoToStart() {
  SetRunning(false);
  stopped_.fromUs = ClampFrom(store_, store_.BeginUs(), stopped_.spanUs);
}

void SweepControl::Zoom(int steps, double anchor) {
  const auto last = static_cast<int>(TimePerDivSteps().size()) - 1;
  const int step = std::clamp(static_cast<int>(timePerDiv_) - steps, 0, last);
  SetTimePerDiv(static_cast<std::size_t>(step), anchor);
}

void SweepControl::SetTimePerDiv(std::size_t step, double anchor) {
  timePerDiv_ = step;
  if (!running_) {
    const std::int64_t span = SpanUs();
    stopped_.fromUs =
        ClampFrom(store_, ZoomFrom(stopped_.fromUs, stopped_.spanUs, span, anchor), span);
    stopped_.spanUs = span;
  }
}

void SweepControl::ShowWholeTrace() {
  SetRunning(false);
  stopped_ = WholeTrace(store_);
  timePerDiv_ = TimePerDivToShow(stopped_.spanUs);
}

}  // namespace scope
