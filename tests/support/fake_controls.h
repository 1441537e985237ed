// Fake controls that obey the same rules as the window's: a switch runs its click handling inside
// SetChecked exactly when the state changes; setting a timer to its present state does nothing.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "controls.h"

namespace test_support {

class FakeSwitch final : public controls::Switch {
 public:
  void OnClick(std::function<void()> handler) { onClick_ = std::move(handler); }
  [[nodiscard]] bool Checked() const override { return checked_; }
  void SetChecked(bool checked) override {
    if (checked == checked_) {
      return;
    }
    checked_ = checked;
    if (onClick_) {
      onClick_();
    }
  }
  // A user's toggle: the state changes, then the click handling runs.
  void Toggle() { SetChecked(!checked_); }

 private:
  bool checked_ = false;
  std::function<void()> onClick_;
};

class FakeTimer final : public controls::Timer {
 public:
  [[nodiscard]] bool Enabled() const override { return enabled_; }
  void SetEnabled(bool enabled) override {
    if (enabled && !enabled_) {
      ++starts;
    }
    enabled_ = enabled;
  }
  // How often a disabled timer was enabled, i.e. how many fresh intervals were started.
  int starts = 0;

 private:
  bool enabled_ = false;
};

class FakeLog final : public controls::Log {
 public:
  void AppendLine(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

class FakeTextField final : public controls::TextField {
 public:
  explicit FakeTextField(std::string initial) : text(std::move(initial)) {}
  [[nodiscard]] std::string Text() const override { return text; }
  void SetEnabled(bool isEnabled) override { enabled = isEnabled; }
  std::string text;
  bool enabled = true;
};

class FakeCaption final : public controls::Caption {
 public:
  void SetCaption(std::string_view captionText) override {
    text = captionText;
    history.emplace_back(captionText);
  }
  std::string text;
  std::vector<std::string> history;
};

}  // namespace test_support
