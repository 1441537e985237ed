// What the scope's sweep controls set, and the sweep they give, with the arithmetic of sweep.h: a
// running scope shows the newest sweep, from its trigger where one is found; stopped, it holds the
// sweep last shown, which the user pans and zooms through, or the whole trace. The window routes
// its keys, buttons and mouse here and draws what Sweep() gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sweep.h"
#include "trace_store.h"

namespace scope {

class SweepControl {
 public:
  // 5 ms a division: a cycle of the pulse train's eight heights and more.
  static constexpr std::int64_t kDefaultTimePerDivUs = 5'000;

  explicit SweepControl(const TraceStore& store);

  // The sweep to draw now, remembered: stopping holds the sweep last given.
  SweepWindow Sweep();
  // What the sweep does, for the status line: "running, triggered", "running" or "stopped".
  std::string State() const;

  bool Running() const { return running_; }
  void SetRunning(bool running);
  // Moves the sweep by `share` of its span (later when positive), stopping it first; it keeps at
  // least a tenth of itself on the trace.
  void Pan(double share);
  // The trace's start, stopped.
  void GoToStart();
  // `steps` to less time per division (more when negative), within the steps there are; stopped,
  // the time at `anchor` (0 the left edge, 1 the right) stays where it is.
  void Zoom(int steps, double anchor);
  // `step` of TimePerDivSteps(), as Zoom.
  void SetTimePerDivStep(std::size_t step, double anchor);
  // The whole trace as long as it is, stopped; zooming in from it goes on from the step that holds
  // it all.
  void ShowWholeTrace();
  // The step of TimePerDivSteps() in use.
  std::size_t TimePerDivStep() const { return timePerDivStep_; }

  const Trigger& GetTrigger() const { return trigger_; }
  void SetTrigger(const Trigger& trigger) { trigger_ = trigger; }

 private:
  std::int64_t SpanUs() const;

  const TraceStore& store_;
  bool running_ = true;
  std::size_t timePerDivStep_;
  Trigger trigger_;
  // The sweep last given, and the one held while stopped.
  SweepWindow lastSweep_;
  SweepWindow stoppedSweep_;
};

}  // namespace scope
