/*
 * Cuts a stream of bytes into lines and counts those that give no event. Feed keeps an unfinished
 * line in partialLine_ between calls, or only the flag skippingLongLine_ once it has grown too
 * long, and TakeLine receives each completed line. Finish belongs after the last Feed, as it ends
 * whatever is still held.
 */
#include "trace_reader.h"

#include "trace_line.h"

namespace scope {
namespace {

// The longest trace line is under 60 bytes; this leaves room for anything sensible.
constexpr std::size_t kMaxLineBytes = 256;

}  // namespace

void TraceReader::Feed(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t newline = bytes.find('\n');
    const std::string_view part = bytes.substr(0, newline);
    if (newline == std::string_view::npos) {
      if (!skippingLongLine_ && partialLine_.size() + part.size() <= kMaxLineBytes) {
        partialLine_.append(part);
      } else {
        skippingLongLine_ = true;
        partialLine_.clear();
      }
      return;
    }
    // A line lying whole in this chunk is parsed in place, without a copy; the length limit guards
    // only the buffer.
    if (partialLine_.empty() && !skippingLongLine_) {
      TakeLine(part);
    } else {
      if (!skippingLongLine_ && partialLine_.size() + part.size() <= kMaxLineBytes) {
        partialLine_.append(part);
      } else {
        skippingLongLine_ = true;
      }
      // An overlong line is passed on as an empty one, so that it still counts and later line
      // numbers stay right.
      TakeLine(skippingLongLine_ ? std::string_view{} : std::string_view{partialLine_});
      partialLine_.clear();
      skippingLongLine_ = false;
    }
    bytes.remove_prefix(newline + 1);
  }
}

void TraceReader::Finish() {
  // Input that ended in a newline leaves nothing held, so no extra line is counted.
  if (!partialLine_.empty() || skippingLongLine_) {
    TakeLine(skippingLongLine_ ? std::string_view{} : std::string_view{partialLine_});
    partialLine_.clear();
    skippingLongLine_ = false;
  }
}

void TraceReader::Reset() {
  store_.Clear();
  partialLine_.clear();
  skippingLongLine_ = false;
  lines_ = 0;
  badLines_ = 0;
  firstBadLine_ = 0;
}

void TraceReader::TakeLine(std::string_view line) {
  ++lines_;
  // An event the store refuses, such as a new run starting too late to fit, counts as a bad line
  // too.
  if (const auto event = board_output::ParseTraceLine(line); event && store_.Add(*event)) {
    return;
  }
  ++badLines_;
  if (firstBadLine_ == 0) {
    firstBadLine_ = lines_;
  }
}

}  // namespace scope
