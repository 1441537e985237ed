// The log pane's gutter of times at its left, and the dates of its lines above the text: what
// the pane shows of the times its lines carry (LineTimes), apart from how it edits. The pane says
// which lines are in view and where, and gives the gutter the room it asks for.
#pragma once

#include <QLabel>
#include <QMargins>
#include <QPlainTextEdit>
#include <QRectF>
#include <QString>
#include <QTextBlock>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "line_times.h"

namespace logpane {

class TimeGutter final : public QWidget {
 public:
  // A line in view: its paragraph, and where it stands in the view.
  struct LineInView {
    QTextBlock block;
    QRectF bounds;
  };
  // The lines in view, from the first down to the one at `bottom`.
  using LinesInView = std::function<std::vector<LineInView>(int bottom)>;

  // Beside `pane`, whose text carries `times`.
  TimeGutter(QPlainTextEdit& pane, const LineTimes& times, LinesInView linesInView);

  // The time shown beside line `line` (counted from 0), as milliseconds since 1970.
  [[nodiscard]] std::optional<qint64> LineTime(int line) const;
  // What the gutter shows beside line `line`: its time of day.
  [[nodiscard]] QString TimeLabel(int line) const;
  // Whether the gutter marks a new day above line `line`: its date is not that of the timed line
  // above it.
  [[nodiscard]] bool StartsDay(int line) const;

  [[nodiscard]] bool Shown() const { return shown_; }
  void SetShown(bool shown) { shown_ = shown; }
  // The room the gutter and the dates take of the pane: at its left, and above its text.
  [[nodiscard]] QMargins Room() const;
  // Stands in `area`, the pane's contents, at the left of `viewport` and, with the dates, above it.
  void Place(const QRect& area, const QRect& viewport);

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The whole date and time of the line under the pointer, to the millisecond.
  bool event(QEvent* event) override;

 private:
  [[nodiscard]] std::optional<qint64> TimeOf(const QTextBlock& block) const;
  // The time of the timed line above `block`: the one that holds the last time before it.
  [[nodiscard]] std::optional<qint64> TimeAbove(const QTextBlock& block) const;
  [[nodiscard]] bool StartsDay(const QTextBlock& block) const;
  // Shows the dates of the timed lines in view above them.
  void ShowDates();

  QPlainTextEdit& pane_;
  const LineTimes& times_;
  LinesInView linesInView_;
  QLabel* dates_;
  bool shown_ = true;
};

}  // namespace logpane
