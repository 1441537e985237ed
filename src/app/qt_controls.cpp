/*
 * Forwards the logic's calls to Qt widgets, converting UTF-8 text to QString and back; state is
 * read from the widget each time, and only a caption's spoken name is kept here.
 */
#include "qt_controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "log_pane.h"

namespace {

QString FromUtf8(std::string_view text) {
  // The length is passed because a string_view need not end in a null.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

bool WholeAreaCheckBox::hitButton(const QPoint& pos) const {
  return rect().contains(pos);
}

bool QtSwitch::Checked() const {
  return box_.isChecked();
}

void QtSwitch::SetChecked(bool checked) {
  box_.setChecked(checked);
}

bool QtTimer::Enabled() const {
  return timer_.isActive();
}

void QtTimer::SetEnabled(bool enabled) {
  if (!enabled) {
    timer_.stop();
  } else if (!timer_.isActive()) {
    timer_.start();
  }
}

void QtLog::AppendLine(std::string_view line) {
  memo_.AppendLine(FromUtf8(line));
}

std::string QtTextField::Text() const {
  return edit_.text().toStdString();
}

void QtTextField::SetEnabled(bool enabled) {
  edit_.setEnabled(enabled);
}

QtCaption::QtCaption(QLabel& label, QString spokenName)
    : label_(label), spokenName_(std::move(spokenName)) {
  label_.setAccessibleName(spokenName_);
}

void QtCaption::SetCaption(std::string_view text) {
  label_.setText(FromUtf8(text));
  if (!spokenName_.isEmpty()) {
    // Both arguments go in at one pass, so a "%1" inside the caption stays as it is.
    label_.setAccessibleName(
        text.empty() ? spokenName_ : QStringLiteral("%1: %2").arg(spokenName_, label_.text()));
  }
  const int width = std::max(label_.minimumWidth(), label_.sizeHint().width());
  const QRect placed = label_.geometry();
  // QRect::right() is left + width - 1, hence the + 1: at x 100 and width 50, growing to 70 gives
  // 149 + 1 - 70 = 80, and right() stays 149.
  label_.setGeometry(placed.right() + 1 - width, placed.y(), width, placed.height());
}
