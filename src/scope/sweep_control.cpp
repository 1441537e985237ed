/*
 * Keeps the state behind the sweep controls and answers with the window to draw. While running,
 * Sweep() computes a fresh window and remembers it; stopping copies that one into stoppedSweep_,
 * which panning and zooming then change. State() reads the remembered window, so it describes the
 * last Sweep() call.
 */
#include "sweep_control.h"

#include <algorithm>

namespace scope {

SweepControl::SweepControl(const TraceStore& store)
    : store_(store), timePerDivStep_(NearestTimePerDivStep(kDefaultTimePerDivUs)) {}

SweepWindow SweepControl::Sweep() {
  lastSweep_ = running_ ? LiveSweep(store_, SpanUs(), trigger_) : stoppedSweep_;
  return lastSweep_;
}

std::string SweepControl::State() const {
  if (!running_) {
    return "stopped";
  }
  return lastSweep_.triggered ? "running, triggered" : "running";
}

std::int64_t SweepControl::SpanUs() const {
  return TimePerDivSteps()[timePerDivStep_] * kDivisions;
}

void SweepControl::SetRunning(bool running) {
  // Only the change from running to stopped copies the window; a repeated stop must not undo a
  // pan. The span is set again because the step may have changed since the last Sweep().
  if (!running && running_) {
    stoppedSweep_ = lastSweep_;
    stoppedSweep_.spanUs = SpanUs();
  }
  running_ = running;
}

void SweepControl::Pan(double share) {
  SetRunning(false);
  const auto by = static_cast<std::int64_t>(share * static_cast<double>(stoppedSweep_.spanUs));
  stoppedSweep_.fromUs = ClampFrom(store_, stoppedSweep_.fromUs + by, stoppedSweep_.spanUs);
}

void SweepControl::GoToStart() {
  SetRunning(false);
  stoppedSweep_.fromUs = ClampFrom(store_, store_.BeginUs(), stoppedSweep_.spanUs);
}

void SweepControl::Zoom(int steps, double anchor) {
  const auto last = static_cast<int>(TimePerDivSteps().size()) - 1;
  // A lower index means less time, hence the minus. The arithmetic is signed so that it can pass
  // below 0 before being clamped.
  const int step = std::clamp(static_cast<int>(timePerDivStep_) - steps, 0, last);
  SetTimePerDivStep(static_cast<std::size_t>(step), anchor);
}

void SweepControl::SetTimePerDivStep(std::size_t step, double anchor) {
  timePerDivStep_ = step;
  if (!running_) {
    const std::int64_t span = SpanUs();
    // ZoomFrom needs the old span, so spanUs is overwritten only afterwards.
    stoppedSweep_.fromUs =
        ClampFrom(store_, ZoomFrom(stoppedSweep_.fromUs, stoppedSweep_.spanUs, span, anchor), span);
    stoppedSweep_.spanUs = span;
  }
}

void SweepControl::ShowWholeTrace() {
  SetRunning(false);
  stoppedSweep_ = WholeTrace(store_);
  // The held span stays the trace's own length plus its room, not a multiple of this step.
  timePerDivStep_ = TimePerDivStepHolding(stoppedSweep_.spanUs);
}

}  // namespace scope
