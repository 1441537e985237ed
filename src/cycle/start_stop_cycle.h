// The start and stop cycle: alternating inactive and active phases of generation, lengths in
// seconds from two edits, with the seconds left shown beside the box. It never calls the board; it
// only sets and clears the Continuous box and lets that box's click handling do the work.
// Toolkit-free, on the controls interfaces; runs on the window's one thread.
#pragma once

#include <chrono>
#include <cstdint>

#include "controls.h"

// The countdown timer's interval.
inline constexpr auto kStartStopInterval = std::chrono::milliseconds{1000};

class StartStopCycle {
 public:
  struct Controls {
    controls::Switch& startStopCheck;
    controls::Switch& goCheck;
    controls::TextField& activeEdit;
    controls::TextField& inactiveEdit;
    controls::Caption& startStopLabel;
    controls::Timer& startStopTime;
  };

  explicit StartStopCycle(const Controls& controls);

  // Click handling of the Start & Stop box. Switching the cycle on throws ConversionError when an
  // edit's text is not an integer, or is not a length of at least one second; what was done before
  // the failure stays (box set, edits disabled, timer not enabled, label unchanged).
  void StartStopCheckClick();
  // Tick of StartStopTime: counts down and changes phase at zero.
  void StartStopTimeTimer();

  [[nodiscard]] std::uint32_t SecondsLeft() const { return secondsLeft_; }
  [[nodiscard]] bool ActivePhase() const { return activePhase_; }
  [[nodiscard]] std::int32_t ActiveSeconds() const { return activeSeconds_; }
  [[nodiscard]] std::int32_t InactiveSeconds() const { return inactiveSeconds_; }

 private:
  void ShowSecondsLeft();

  Controls c_;
  std::uint32_t secondsLeft_ = 0;
  bool activePhase_ = false;
  std::int32_t activeSeconds_ = 0;
  std::int32_t inactiveSeconds_ = 0;
};
