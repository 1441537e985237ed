/*
 * Works out how long the output stood still from the time between two queue-full answers and the
 * points taken in between, and turns such lengths into log lines at a limited rate. GapWatch
 * measures and GapLines words; they share no state. Neither reads a clock itself: the times are
 * passed in, and must all come from one clock for their differences to mean anything.
 */
#include "gap_watch.h"

#include <algorithm>

namespace gaps {

using std::chrono::milliseconds;
using std::chrono::seconds;

nanoseconds SteadyNow() {
  return std::chrono::steady_clock::now().time_since_epoch();
}

GapWatch::GapWatch(nanoseconds pointPeriod, std::uint32_t depthAsked)
    : period_(pointPeriod), depthAsked_(depthAsked) {}

// fullAfter_ may keep its old value, since Full reads it only once full_ is set again.
void GapWatch::Reset() {
  taken_ = 0;
  trusted_ = false;
  full_ = false;
}

std::optional<nanoseconds> GapWatch::Full(nanoseconds before, nanoseconds after) {
  std::optional<nanoseconds> gap;
  if (!full_) {
    // The first fill after the start, from an empty queue: no gap, but it shows the depth.
    trusted_ = taken_ >= depthAsked_;
  } else if (trusted_ && before > fullAfter_) {
    const nanoseconds between = before - fullAfter_;
    const auto played = static_cast<nanoseconds::rep>(taken_);
    // With a 1 ms period and 10 points taken, 10.9 ms between the answers gives 10 > 10 and no
    // gap, while 15.4 ms gives 15 > 10 and a gap of 5.4 ms.
    if (between / period_ > played) {
      gap = between - played * period_;
    }
  }
  full_ = true;
  fullAfter_ = after;
  taken_ = 0;
  return gap;
}

namespace {

// Whole milliseconds, rounded, at least one.
long long Milliseconds(nanoseconds length) {
  return std::max<long long>(1, std::chrono::round<milliseconds>(length).count());
}

}  // namespace

std::string GapLines::GapLine(nanoseconds length) {
  return "No output for about " + std::to_string(Milliseconds(length)) + " ms.";
}

std::optional<std::string> GapLines::Found(nanoseconds now, nanoseconds length) {
  // lastLine_ starts at zero, so without wrote_ a first gap would be held back while the clock
  // still reads less than kWindow.
  if (wrote_ && now - lastLine_ < kWindow) {
    ++counted_;
    longest_ = std::max(longest_, length);
    return std::nullopt;
  }
  if (counted_ == 0) {
    wrote_ = true;
    lastLine_ = now;
    return GapLine(length);
  }
  ++counted_;
  longest_ = std::max(longest_, length);
  return CountedLine(now);
}

std::optional<std::string> GapLines::Due(nanoseconds now) {
  if (counted_ == 0 || now - lastLine_ < kWindow) {
    return std::nullopt;
  }
  return CountedLine(now);
}

std::optional<std::string> GapLines::Flush(nanoseconds now) {
  if (counted_ == 0) {
    return std::nullopt;
  }
  return CountedLine(now);
}

std::string GapLines::CountedLine(nanoseconds now) {
  // The gaps counted all fell after the last line.
  const long long sinceLast =
      std::max<long long>(1, std::chrono::round<seconds>(now - lastLine_).count());
  const std::string longest = std::to_string(Milliseconds(longest_));
  std::string line = std::to_string(counted_) + (counted_ == 1 ? " gap" : " gaps") + " in " +
                     std::to_string(sinceLast) + " s" +
                     (counted_ == 1 ? ": " + longest + " ms." : ", max " + longest + " ms.");
  lastLine_ = now;
  counted_ = 0;
  longest_ = nanoseconds{0};
  return line;
}

}  // namespace gaps
