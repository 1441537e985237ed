/*
 * Turns each kind of board call into one event with three fields and sends it through Write, first
 * to the live ring and then as a line to the stream. Write marks that a line is pending and
 * whether it is urgent; EndCall decides from these marks and the time of the last flush, and Flush
 * clears them.
 */
#include "trace_writer.h"

#include <algorithm>
#include <ostream>

#include "trace_line.h"

namespace board_output {

namespace {

// A count as a field holds it: a run of more than 2^32 - 1 empty slots (over 49 days at 1 us a
// slot) reads as that many.
std::uint32_t Saturated(std::uint64_t count) {
  // A bare cast would keep only the low 32 bits, so 2^32 would read as 0 instead of 4294967295.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, UINT32_MAX));
}

}  // namespace

void TraceWriter::Range(std::chrono::nanoseconds at, std::uint32_t rangeCode) {
  Write(at, EventKind::Range, {rangeCode, 0, 0});
}

void TraceWriter::Direct(std::chrono::nanoseconds at, std::uint16_t code0, std::uint16_t code1,
                         std::uint16_t code2) {
  Write(at, EventKind::Direct, {code0, code1, code2});
}

void TraceWriter::Start(std::chrono::nanoseconds at, std::chrono::microseconds period,
                        std::uint32_t depth) {
  // Period and depth are the two fields that RingWriter::Publish also keeps in the ring's header,
  // for readers that come late.
  Write(at, EventKind::Start, {static_cast<std::uint32_t>(period.count()), depth, 0});
}

void TraceWriter::Point(std::chrono::nanoseconds at, std::uint16_t code0, std::uint16_t code1,
                        std::uint16_t code2) {
  Write(at, EventKind::Point, {code0, code1, code2});
}

void TraceWriter::TopUp(std::chrono::nanoseconds at, std::size_t queued) {
  Write(at, EventKind::Topup, {Saturated(queued), 0, 0});
}

void TraceWriter::Underrun(std::chrono::nanoseconds at, std::uint64_t emptySlots) {
  Write(at, EventKind::Underrun, {Saturated(emptySlots), 0, 0});
}

void TraceWriter::Stop(std::chrono::nanoseconds at) {
  Write(at, EventKind::Stop, {});
}

void TraceWriter::EndCall(std::chrono::nanoseconds now) {
  // With the last flush at 250 ms, a pending line that is not urgent waits through a call ending
  // at 349 ms and is flushed at 350 ms. No timer runs here, so the flush needs a further call.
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

void TraceWriter::Write(std::chrono::nanoseconds at, EventKind kind,
                        std::array<std::uint32_t, 3> fields) {
  // duration_cast cuts toward zero: 1999 ns becomes 1 us.
  const Event event{std::chrono::duration_cast<std::chrono::microseconds>(at).count(), kind,
                    fields};
  // This comes before the stream check, so the ring still gets events when there is no stream or
  // it has failed.
  if (live_ != nullptr) {
    live_->Publish(event);
  }
  if (out_ == nullptr) {
    return;
  }
  // Formatted on the stack: a played point costs no allocation.
  TraceLineBuffer buffer;
  const std::string_view line = FormatTraceLine(event, buffer);
  try {
    out_->write(line.data(), static_cast<std::streamsize>(line.size()));
  } catch (const std::ios_base::failure&) {
    out_ = nullptr;
    return;
  }
  pending_ = true;
  // Stays set until Flush, so a later line that may wait does not cancel an earlier urgent one.
  urgent_ = urgent_ || ShapeOf(kind).urgent;
}

}  // namespace board_output
