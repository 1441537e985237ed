// The Qt widgets behind the controls interfaces that the logic sees. Each adapter refers to a
// widget that the window owns and outlives none of them.
#pragma once

#include <string>
#include <string_view>

#include "controls.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTimer;

// A check box. The window binds its click handling to `toggled`, which Qt emits inside setChecked
// exactly when the state changes, and after a user's toggle: the rule the Switch interface states.
class QtSwitch final : public controls::Switch {
 public:
  explicit QtSwitch(QCheckBox& box) : box_(box) {}
  [[nodiscard]] bool Checked() const override;
  void SetChecked(bool checked) override;

 private:
  QCheckBox& box_;
};

// A timer. QTimer::start() restarts a running timer, so enabling one that runs is left alone.
class QtTimer final : public controls::Timer {
 public:
  explicit QtTimer(QTimer& timer) : timer_(timer) {}
  [[nodiscard]] bool Enabled() const override;
  void SetEnabled(bool enabled) override;

 private:
  QTimer& timer_;
};

// The log pane: a line goes after the last one and the pane scrolls down to it.
class QtLog final : public controls::Log {
 public:
  explicit QtLog(QPlainTextEdit& memo) : memo_(memo) {}
  void AppendLine(std::string_view line) override;

 private:
  QPlainTextEdit& memo_;
};

class QtTextField final : public controls::TextField {
 public:
  explicit QtTextField(QLineEdit& edit) : edit_(edit) {}
  [[nodiscard]] std::string Text() const override;
  void SetEnabled(bool enabled) override;

 private:
  QLineEdit& edit_;
};

class QtCaption final : public controls::Caption {
 public:
  explicit QtCaption(QLabel& label) : label_(label) {}
  void SetCaption(std::string_view text) override;

 private:
  QLabel& label_;
};
