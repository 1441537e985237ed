// The board's trace, its oscilloscope: one line per event, "<t_us>,<event>,<a>,<b>,<c>", with t_us
// in microseconds on the board's clock and unused fields left empty. Lines go into the stream's
// buffer; only Flush hands them on. A stream that fails turns the trace off and affects nothing
// else.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <string_view>

namespace simboard {

class TraceWriter {
 public:
  // Writes nothing when `out` is null.
  explicit TraceWriter(std::ostream* out) : out_(out) {}

  void Range(std::chrono::nanoseconds at, std::uint32_t rangeCode);
  void Direct(std::chrono::nanoseconds at, std::uint16_t code0, std::uint16_t code1,
              std::uint16_t code2);
  void Start(std::chrono::nanoseconds at, std::chrono::microseconds period, std::uint32_t depth);
  void Point(std::chrono::nanoseconds at, std::uint16_t code0, std::uint16_t code1,
             std::uint16_t code2);
  void TopUp(std::chrono::nanoseconds at, std::size_t queued);
  void Underrun(std::chrono::nanoseconds at, std::uint64_t emptySlots);
  void Stop(std::chrono::nanoseconds at);
  void Flush();

 private:
  void Line(std::chrono::nanoseconds at, std::string_view event,
            std::initializer_list<std::uint64_t> fields);

  std::ostream* out_;
};

}  // namespace simboard
