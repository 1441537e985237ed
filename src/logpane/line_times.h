// The times of the program's lines in the log pane, kept beside the text and never in it, as
// plain data with no widget.
//
// A line's time is carried by the first character the program wrote on it (an empty line has
// none to carry it). The character moves with the text around it, so the time stays with the
// line through edits before it, inside it and after it; the line that holds the character shows
// the time. Removing the character removes the time, which the change that removed it keeps, so
// that taking the change back puts it back.
#pragma once

#include <QtGlobal>
#include <cstddef>
#include <optional>
#include <vector>

namespace logpane {

// The time of a program line, in milliseconds since 1970 (UTC), and where in the text the
// character that carries it is.
struct LineStamp {
  int position = 0;
  qint64 when = 0;

  friend bool operator==(const LineStamp&, const LineStamp&) = default;
};

// A time carried within a stretch of text that a change removed or puts back: `offset` counts
// from the stretch's start.
struct CarriedStamp {
  int offset = 0;
  qint64 when = 0;

  friend bool operator==(const CarriedStamp&, const CarriedStamp&) = default;
};

class LineTimes {
 public:
  // The character at `position` carries `when`.
  void Add(int position, qint64 when);
  // Puts back times that a change removed, their offsets counted from `at`.
  void Restore(const std::vector<CarriedStamp>& stamps, int at);
  // Puts back times where they were.
  void Restore(const std::vector<LineStamp>& stamps);
  // `removed` characters at `position` gave way to `added`: the times carried by the removed
  // ones are given back, their offsets counted from `position`.
  std::vector<CarriedStamp> Change(int position, int removed, int added);
  void Clear() { stamps_.clear(); }

  // The first time carried within [from, to).
  [[nodiscard]] std::optional<qint64> FirstIn(int from, int to) const;
  // Where the last character before `position` that carries a time is.
  [[nodiscard]] std::optional<int> LastBefore(int position) const;
  // In the order of the text.
  [[nodiscard]] const std::vector<LineStamp>& Stamps() const { return stamps_; }

 private:
  // The index of the first time carried at or after `position`.
  [[nodiscard]] std::ptrdiff_t At(int position) const;

  std::vector<LineStamp> stamps_;
};

}  // namespace logpane
