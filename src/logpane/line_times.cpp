/*
 * Keeps the times of lines in a list sorted by position, which lookups and changes reach through
 * the binary search in At. An edit of the text has to go through Change first, so that the stamps
 * behind it move; only then can Restore put carried times back at their offsets, or they would be
 * shifted as well.
 */
#include "line_times.h"

#include <algorithm>
#include <iterator>

namespace logpane {

std::ptrdiff_t LineTimes::At(int position) const {
  return std::lower_bound(stamps_.begin(), stamps_.end(), position,
                          [](const LineStamp& stamp, int at) { return stamp.position < at; }) -
         stamps_.begin();
}

void LineTimes::Add(int position, qint64 when) {
  stamps_.insert(stamps_.begin() + At(position), {.position = position, .when = when});
}

void LineTimes::Restore(const std::vector<CarriedStamp>& stamps, int at) {
  for (const CarriedStamp& stamp : stamps) {
    Add(at + stamp.offset, stamp.when);
  }
}

void LineTimes::Restore(const std::vector<LineStamp>& stamps) {
  for (const LineStamp& stamp : stamps) {
    Add(stamp.position, stamp.when);
  }
}

std::vector<CarriedStamp> LineTimes::Change(int position, int removed, int added) {
  // With stamps at 0, 10 and 20, replacing 5 units at 10 by 2 takes out the stamp at 10, returned
  // with offset 0, and moves the one at 20 to 17.
  const auto first = stamps_.begin() + At(position);
  const auto last = stamps_.begin() + At(position + removed);
  std::vector<CarriedStamp> gone;
  for (auto stamp = first; stamp != last; ++stamp) {
    gone.push_back({.offset = stamp->position - position, .when = stamp->when});
  }
  // What follows the change moves with it; a character put in before one that carries a time
  // puts it further on.
  for (auto stamp = stamps_.erase(first, last); stamp != stamps_.end(); ++stamp) {
    stamp->position += added - removed;
  }
  return gone;
}

std::optional<qint64> LineTimes::FirstIn(int from, int to) const {
  const auto stamp = stamps_.begin() + At(from);
  if (stamp == stamps_.end() || stamp->position >= to) {
    return std::nullopt;
  }
  return stamp->when;
}

std::optional<int> LineTimes::LastBefore(int position) const {
  const std::ptrdiff_t index = At(position);
  // At finds the first stamp at or after `position`, so index 0 means that none lies strictly
  // before it.
  if (index == 0) {
    return std::nullopt;
  }
  return stamps_[static_cast<std::size_t>(index - 1)].position;
}

}  // namespace logpane
