// The board's trace, its oscilloscope: one line per event (trace_line.h). Lines go into the
// stream's buffer, and the board ends each of its calls with EndCall, which hands them on (flushes
// the stream) once one of them is urgent (board_event.h) or kFlushInterval has passed since the
// last hand-over.
// So a reader of the file sees every line within about kFlushInterval, and a process killed
// outright loses no more than the lines of its last kFlushInterval. A stream that fails turns the
// trace off and affects nothing else. The same events go, each as it happens, to the live ring the
// scope follows, when there is one.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "live_ring.h"

namespace board_output {

class TraceWriter {
 public:
  // How long lines that are not urgent may wait in the buffer while calls keep coming.
  static constexpr std::chrono::milliseconds kFlushInterval{100};

  // Writes no lines when `out` is null, and publishes nothing when `live` is.
  explicit TraceWriter(std::ostream* out, live::RingWriter* live = nullptr)
      : out_(out), live_(live) {}

  void Range(std::chrono::nanoseconds at, std::uint32_t rangeCode);
  void Direct(std::chrono::nanoseconds at, std::uint16_t code0, std::uint16_t code1,
              std::uint16_t code2);
  void Start(std::chrono::nanoseconds at, std::chrono::microseconds period, std::uint32_t depth);
  void Point(std::chrono::nanoseconds at, std::uint16_t code0, std::uint16_t code1,
             std::uint16_t code2);
  void TopUp(std::chrono::nanoseconds at, std::size_t queued);
  void Underrun(std::chrono::nanoseconds at, std::uint64_t emptySlots);
  void Stop(std::chrono::nanoseconds at);
  // Ends a call made at `now` on the board's clock: hands the lines written on, when they are due.
  void EndCall(std::chrono::nanoseconds now);
  // Hands every line written on at once.
  void Flush(std::chrono::nanoseconds now);

 private:
  // Publishes the event and writes its line, which may wait in the buffer unless its kind is
  // urgent.
  void Write(std::chrono::nanoseconds at, EventKind kind, std::array<std::uint32_t, 3> fields);

  std::ostream* out_;
  live::RingWriter* live_;
  bool pending_ = false;  // lines written and not handed on yet
  bool urgent_ = false;   // and one of them must not wait
  std::chrono::nanoseconds lastFlush_{0};
};

}  // namespace board_output
