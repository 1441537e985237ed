// Follows a trace file as `tail -f` does: every Poll reads what was appended since the last, a
// file that shrank or whose first bytes changed (truncated, or replaced by a new one) is read
// again from its start, and a file that does not exist yet is waited for. The file is opened
// only for the length of a poll, so the writer may truncate, delete or replace it at any time,
// on Windows too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "trace_reader.h"

namespace scope {

class TraceFollower {
 public:
  enum class State : std::uint8_t { Waiting, Following };

  struct Progress {
    bool restarted = false;  // the file was read again from its start
    std::size_t bytes = 0;   // bytes read by this poll
    bool behind = false;     // more is waiting than one poll reads
  };

  // One poll reads at most `maxBytesPerPoll`, so a huge file is read over several polls and a
  // window stays responsive meanwhile.
  explicit TraceFollower(std::filesystem::path path,
                         std::size_t maxBytesPerPoll = std::size_t{32} << 20);

  Progress Poll(TraceReader& reader);

  State GetState() const { return state_; }
  std::uint64_t Offset() const { return offset_; }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::size_t maxBytesPerPoll_;
  State state_ = State::Waiting;
  std::uint64_t offset_ = 0;
  // The file's first bytes as read: a replaced file differs in them (its times are its own).
  std::string firstBytes_;
  std::string readBuffer_;
};

}  // namespace scope
