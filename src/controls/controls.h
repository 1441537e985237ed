// What the logic needs of a window, and nothing of any toolkit: a two-state switch (check box),
// a timer, a log, a text field and a caption. The window adapts its widgets to these; tests use
// fakes that obey the same rules.
#pragma once

#include <string>
#include <string_view>

namespace controls {

// Shared base: a control is neither copied nor moved, only referred to.
class Control {
 public:
  Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  Control(Control&&) = delete;
  Control& operator=(Control&&) = delete;
  virtual ~Control() = default;
};

// A check box. Setting the state from code runs the box's click handling at once, inside
// SetChecked, if and only if the state changes; a user's toggle runs it after the state changed.
class Switch : public Control {
 public:
  [[nodiscard]] virtual bool Checked() const = 0;
  virtual void SetChecked(bool checked) = 0;
};

// A repeating timer. Setting Enabled to its present value does nothing; enabling a disabled timer
// starts a fresh interval; disabling stops it.
class Timer : public Control {
 public:
  [[nodiscard]] virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
};

// A log pane: each line goes after the last one, and the pane shows it.
class Log : public Control {
 public:
  virtual void AppendLine(std::string_view line) = 0;
};

// An edit: its text can be read also while it is disabled (a disabled edit takes no input).
class TextField : public Control {
 public:
  [[nodiscard]] virtual std::string Text() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
};

// A label's caption.
class Caption : public Control {
 public:
  virtual void SetCaption(std::string_view text) = 0;
};

}  // namespace controls
