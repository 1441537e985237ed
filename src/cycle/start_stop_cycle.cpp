#include "start_stop_cycle.h"

#include <string>

#include "str_to_int.h"

namespace {

// A phase length from an edit: an integer of at least one second. A shorter length would leave the
// countdown waiting for the unsigned counter to wrap, so it is refused like a text that does not
// convert.
std::int32_t ReadSeconds(const controls::TextField& edit) {
  const std::string text = edit.Text();
  const std::int32_t seconds = StrToInt(text);
  if (seconds < 1) {
    throw ConversionError("'" + text + "' is not a valid number of seconds");
  }
  return seconds;
}

}  // namespace

StartStopCycle::StartStopCycle(const Controls& controls) : c_(controls) {}

void StartStopCycle::StartStopCheckClick() {
  if (c_.startStopCheck.Checked()) {
    c_.activeEdit.SetEnabled(false);
    c_.inactiveEdit.SetEnabled(false);
    activeSeconds_ = ReadSeconds(c_.activeEdit);
    inactiveSeconds_ = ReadSeconds(c_.inactiveEdit);
    activePhase_ = false;
    secondsLeft_ = static_cast<std::uint32_t>(inactiveSeconds_);
    c_.startStopTime.SetEnabled(true);
    ShowSecondsLeft();
  } else {
    c_.startStopTime.SetEnabled(false);
    c_.goCheck.SetChecked(false);
    c_.startStopLabel.SetCaption("");
    c_.activeEdit.SetEnabled(true);
    c_.inactiveEdit.SetEnabled(true);
  }
}

void StartStopCycle::StartStopTimeTimer() {
  if (!c_.startStopTime.Enabled()) {
    return;  // a tick that was pending when the timer was switched off
  }
  if (activePhase_ && !c_.goCheck.Checked()) {
    // Generation was stopped from elsewhere during the active phase: end the cycle.
    c_.startStopCheck.SetChecked(false);
    return;
  }
  --secondsLeft_;  // unsigned; lengths of at least one second never let it wrap
  ShowSecondsLeft();
  if (secondsLeft_ != 0) {
    return;
  }
  activePhase_ = !activePhase_;
  c_.goCheck.SetChecked(activePhase_);
  secondsLeft_ = static_cast<std::uint32_t>(activePhase_ ? activeSeconds_ : inactiveSeconds_);
  ShowSecondsLeft();
}

void StartStopCycle::ShowSecondsLeft() {
  c_.startStopLabel.SetCaption(std::to_string(secondsLeft_));
}
