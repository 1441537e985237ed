// The Qt widgets behind the controls interfaces that the logic sees, and the window's check
// box. Each adapter refers to a widget that the window owns and outlives none of them.
#pragma once

#include <QCheckBox>
#include <QString>
#include <string>
#include <string_view>

#include "controls.h"

class QLabel;
class QLineEdit;
namespace logpane {
class LogPane;
}  // namespace logpane
class QTimer;

// A check box that a click anywhere within its bounds toggles, as the platform's check boxes do,
// not only a click on its indicator or caption: a box stretched across its row answers all of it.
// (No Q_OBJECT: it adds nothing to Qt's meta-object, and keeps the class name QCheckBox.)
class WholeAreaCheckBox final : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  [[nodiscard]] bool hitButton(const QPoint& pos) const override;
};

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

// The log pane: a line goes after the last one, once what the user did before it is in, and the
// pane scrolls down to it.
class QtLog final : public controls::Log {
 public:
  explicit QtLog(logpane::LogPane& memo) : memo_(memo) {}
  void AppendLine(std::string_view line) override;

 private:
  logpane::LogPane& memo_;
};

class QtTextField final : public controls::TextField {
 public:
  explicit QtTextField(QLineEdit& edit) : edit_(edit) {}
  [[nodiscard]] std::string Text() const override;
  void SetEnabled(bool enabled) override;

 private:
  QLineEdit& edit_;
};

// A label showing a caption. A caption wider than the label grows it to the left, keeping its right
// edge, so that the whole text shows rather than a clipped middle; a shorter one brings it back to
// its minimum width, which the window sets to the label's placed width. Given a name, the label is
// read by a screen reader as "<name>: <caption>" (the name alone while the caption is empty), as a
// bare number says nothing of what it counts.
class QtCaption final : public controls::Caption {
 public:
  explicit QtCaption(QLabel& label, QString spokenName = {});
  void SetCaption(std::string_view text) override;

 private:
  QLabel& label_;
  QString spokenName_;
};
