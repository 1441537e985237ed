// Splits bytes into trace lines, however they are cut into chunks, and hands each event to the
// store. A line that is not a trace line is counted and skipped; a line longer than any trace
// line (binary data) is skipped without being kept, so memory stays bounded whatever the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "trace_store.h"

namespace scope {

class TraceReader {
 public:
  explicit TraceReader(TraceStore& store) : store_(store) {}

  void Feed(std::string_view bytes);
  // The input has ended: a last line without its newline counts as a line.
  void Finish();
  // Forgets everything read, the store's contents too, to read a file again from its start.
  void Reset();

  std::uint64_t Lines() const { return lines_; }
  std::uint64_t BadLines() const { return badLines_; }
  // The number (from 1) of the first line that was not a trace line; 0 while there is none.
  std::uint64_t FirstBadLine() const { return firstBadLine_; }
  const TraceStore& Store() const { return store_; }

 private:
  void TakeLine(std::string_view line);

  TraceStore& store_;
  // The start of a line whose end has not come yet.
  std::string partialLine_;
  // The line being read is longer than any trace line: skipped up to its end, not kept.
  bool skippingLongLine_ = false;
  std::uint64_t lines_ = 0;
  std::uint64_t badLines_ = 0;
  std::uint64_t firstBadLine_ = 0;
};

}  // namespace scope
