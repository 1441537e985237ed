#include "trace_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <ostream>

namespace simboard {

namespace {

constexpr std::size_t kFieldCount = 3;

// A count as a ring's field holds it: a run of more than 2^32 - 1 empty slots (over 49 days at
// 1 us a slot) reads as that many.
std::uint32_t Saturated(std::uint64_t count) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, UINT32_MAX));
}

}  // namespace

void TraceWriter::Range(std::chrono::nanoseconds at, std::uint32_t rangeCode) {
  Publish(at, live::Event::Range, rangeCode);
  Line(at, "range", {rangeCode}, true);
}

void TraceWriter::Direct(std::chrono::nanoseconds at, std::uint16_t code0, std::uint16_t code1,
                         std::uint16_t code2) {
  Publish(at, live::Event::Direct, code0, code1, code2);
  Line(at, "direct", {code0, code1, code2}, true);
}

void TraceWriter::Start(std::chrono::nanoseconds at, std::chrono::microseconds period,
                        std::uint32_t depth) {
  Publish(at, live::Event::Start, static_cast<std::uint32_t>(period.count()), depth);
  Line(at, "start", {static_cast<std::uint64_t>(period.count()), depth}, true);
}

void TraceWriter::Point(std::chrono::nanoseconds at, std::uint16_t code0, std::uint16_t code1,
                        std::uint16_t code2) {
  Publish(at, live::Event::Point, code0, code1, code2);
  Line(at, "point", {code0, code1, code2});
}

void TraceWriter::TopUp(std::chrono::nanoseconds at, std::size_t queued) {
  Publish(at, live::Event::Topup, Saturated(queued));
  Line(at, "topup", {queued});
}

void TraceWriter::Underrun(std::chrono::nanoseconds at, std::uint64_t emptySlots) {
  Publish(at, live::Event::Underrun, Saturated(emptySlots));
  Line(at, "underrun", {emptySlots});
}

void TraceWriter::Stop(std::chrono::nanoseconds at) {
  Publish(at, live::Event::Stop);
  Line(at, "stop", {}, true);
}

void TraceWriter::EndCall(std::chrono::nanoseconds now) {
  if (pending_ && (urgent_ || now - lastFlush_ >= kFlushInterval)) {
    Flush(now);
  }
}

void TraceWriter::Flush(std::chrono::nanoseconds now) {
  pending_ = false;
  urgent_ = false;
  lastFlush_ = now;
  if (out_ == nullptr) {
    return;
  }
  try {
    out_->flush();
  } catch (const std::ios_base::failure&) {
    out_ = nullptr;  // a stream that throws on failure: trace no more
  }
}

void TraceWriter::Publish(std::chrono::nanoseconds at, live::Event kind, std::uint32_t a,
                          std::uint32_t b, std::uint32_t c) {
  if (live_ != nullptr) {
    live_->Publish(
        {std::chrono::duration_cast<std::chrono::microseconds>(at).count(), kind, {a, b, c}});
  }
}

void TraceWriter::Line(std::chrono::nanoseconds at, std::string_view event,
                       std::initializer_list<std::uint64_t> fields, bool urgent) {
  if (out_ == nullptr) {
    return;
  }
  // Formatted on the stack: a played point costs no allocation.
  std::array<char, 128> line{};
  char* const end = line.data() + line.size();
  char* next = std::to_chars(line.data(), end,
                             std::chrono::duration_cast<std::chrono::microseconds>(at).count())
                   .ptr;
  *next++ = ',';
  next = event.copy(next, event.size()) + next;
  std::size_t written = 0;
  for (const std::uint64_t field : fields) {
    *next++ = ',';
    next = std::to_chars(next, end, field).ptr;
    ++written;
  }
  for (; written < kFieldCount; ++written) {
    *next++ = ',';
  }
  *next++ = '\n';
  try {
    out_->write(line.data(), next - line.data());
  } catch (const std::ios_base::failure&) {
    out_ = nullptr;
    return;
  }
  pending_ = true;
  urgent_ = urgent_ || urgent;
}

}  // namespace simboard
