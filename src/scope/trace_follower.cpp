/*
 * Reads a growing file piece by piece and feeds the new bytes to a reader. Each Poll opens the
 * file, checks that it is still the one read before, then goes on from offset_. The offset, the
 * kept first bytes and the reader's contents describe the same file, so they are reset together
 * and the same reader should be passed every time.
 */
#include "trace_follower.h"

#include <algorithm>
#include <fstream>
#include <utility>

namespace scope {
namespace {

constexpr std::size_t kFirstBytesKept = 256;
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

}  // namespace

// A limit of 0 is raised to 1, or no poll would ever advance.
TraceFollower::TraceFollower(std::filesystem::path path, std::size_t maxBytesPerPoll)
    : path_(std::move(path)), maxBytesPerPoll_(std::max<std::size_t>(maxBytesPerPoll, 1)) {}

TraceFollower::Progress TraceFollower::Poll(TraceReader& reader) {
  Progress progress;
  std::ifstream file(path_, std::ios::binary);
  if (!file) {
    // Gone or not there yet: what was read stays shown until a file appears again.
    state_ = State::Waiting;
    return progress;
  }
  state_ = State::Following;
  file.seekg(0, std::ios::end);
  const std::streamoff end = file.tellg();
  if (end < 0) {
    return progress;
  }
  const auto size = static_cast<std::uint64_t>(end);

  bool restart = size < offset_;
  // This catches a replacement that is as long as the old file or longer. Only as many bytes are
  // compared as were kept, so appending to a short file is no restart.
  if (!restart && !firstBytes_.empty()) {
    std::string firstBytesNow(firstBytes_.size(), '\0');
    file.seekg(0);
    file.read(firstBytesNow.data(), static_cast<std::streamsize>(firstBytesNow.size()));
    restart = !file || firstBytesNow != firstBytes_;
  }
  if (restart) {
    reader.Reset();
    offset_ = 0;
    firstBytes_.clear();
    progress.restarted = true;
  }

  const std::uint64_t toRead = std::min<std::uint64_t>(size - offset_, maxBytesPerPoll_);
  progress.behind = size - offset_ > toRead;
  // The check above may have left the stream failed, and seeking would then do nothing.
  file.clear();
  file.seekg(static_cast<std::streamoff>(offset_));
  readBuffer_.resize(kChunkBytes);
  for (std::uint64_t left = toRead; left > 0 && file;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunkBytes));
    file.read(readBuffer_.data(), static_cast<std::streamsize>(want));
    const auto got = static_cast<std::size_t>(file.gcount());
    if (got == 0) {
      break;
    }
    const std::string_view chunk(readBuffer_.data(), got);
    if (firstBytes_.size() < kFirstBytesKept) {
      firstBytes_.append(chunk.substr(0, kFirstBytesKept - firstBytes_.size()));
    }
    reader.Feed(chunk);
    // Counting only bytes received lets the next poll resume after a short read.
    offset_ += got;
    progress.bytes += got;
    left -= got;
  }
  return progress;
}

}  // namespace scope
