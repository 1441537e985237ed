// Notices, from what the top-up already knows, when the board's output must have stood still, and
// words it for the log without flooding it.
//
// The reckoning: a tick whose loop ends at result 21 leaves the engine's queue full. Between two
// such answers the engine has played exactly the points that the second tick put in, `n`, each
// for one point period `P`. Over the time `L` between the two answers the output slots that fell
// are floor(L / P) or one more, so at least floor(L / P) - n of them found the queue empty; and
// where two or more did, floor(L / P) - n is at least one. A gap is reported exactly when
// floor(L / P) - n >= 1, with L taken at its shortest (from just after the first answer to just
// before the second): never one that did not happen, and none missed that was longer than one
// point. Its length is told as L - n * P, within one point of the truth. A pause of the tool's own
// between the answer that the queue is full and the clock's reading after it cannot be placed, and
// is left out rather than guessed; on a running system it is a few microseconds in each tick.
// Nothing the engine does not answer is guessed either: until its first fill after a start has
// shown the queue's depth that the tool asked for, its answers say too little, and nothing is
// reported.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace gaps {

using std::chrono::nanoseconds;

// A monotonic clock: the time since an origin of its own.
using Clock = std::function<nanoseconds()>;
[[nodiscard]] nanoseconds SteadyNow();

class GapWatch {
 public:
  GapWatch(nanoseconds pointPeriod, std::uint32_t depthAsked);

  // The engine has just started with an empty queue, or stopped: nothing is known of its queue.
  void Reset();
  // The engine took one point.
  void Taken() { ++taken_; }
  // The engine answered that its queue is full; `before` and `after` bracket that call. Returns
  // how long the output stood still since the queue was last found full, where it must have.
  [[nodiscard]] std::optional<nanoseconds> Full(nanoseconds before, nanoseconds after);

 private:
  nanoseconds period_;
  std::uint32_t depthAsked_;
  // Points taken since the queue was last found full (or since the start).
  std::uint64_t taken_ = 0;
  // The queue was found full at least once since the start, and the first fill showed the depth.
  bool trusted_ = false;
  bool full_ = false;
  nanoseconds fullAfter_{0};
};

// Turns the gaps found into lines: the first at once, then at most one in any kWindow while the
// output runs, which counts the gaps found meanwhile; a stop writes what was counted.
class GapLines {
 public:
  static constexpr auto kWindow = std::chrono::seconds{10};

  // A gap of `length` found at `now`: the line to write now, if one is due.
  [[nodiscard]] std::optional<std::string> Found(nanoseconds now, nanoseconds length);
  // A tick with no gap: the line of the gaps counted, once kWindow has passed since the last line.
  [[nodiscard]] std::optional<std::string> Due(nanoseconds now);
  // The output stops: the line of the gaps counted, if any.
  [[nodiscard]] std::optional<std::string> Flush(nanoseconds now);

  [[nodiscard]] static std::string GapLine(nanoseconds length);

 private:
  std::string CountedLine(nanoseconds now);

  bool wrote_ = false;
  nanoseconds lastLine_{0};
  std::uint64_t counted_ = 0;
  nanoseconds longest_{0};
};

}  // namespace gaps
