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
      if (!overlong_ && pending_.size() + part.size() <= kMaxLineBytes) {
        pending_.append(part);
      } else {
        overlong_ = true;
        pending_.clear();
      }
      return;
    }
    if (pending_.empty() && !overlong_) {
      Line(part);
    } else {
      if (!overlong_ && pending_.size() + part.size() <= kMaxLineBytes) {
        pending_.append(part);
      } else {
        overlong_ = true;
      }
      Line(overlong_ ? std::string_view{} : std::string_view{pending_});
      pending_.clear();
      overlong_ = false;
    }
    bytes.remove_prefix(newline + 1);
  }
}

void TraceReader::Finish() {
  if (!pending_.empty() || overlong_) {
    Line(overlong_ ? std::string_view{} : std::string_view{pending_});
    pending_.clear();
    overlong_ = false;
  }
}

void TraceReader::Reset() {
  store_.Clear();
  pending_.clear();
  overlong_ = false;
  lines_ = 0;
  badLines_ = 0;
  firstBadLine_ = 0;
}

void TraceReader::Line(std::string_view line) {
  ++lines_;
  if (const auto event = board_output::ParseTraceLine(line); event && store_.Add(*event)) {
    return;
  }
  ++badLines_;
  if (firstBadLine_ == 0) {
    firstBadLine_ = lines_;
  }
}

}  // namespace scope
