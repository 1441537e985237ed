// Where this user's simulated boards publish their live output, and the files there: one a board
// process, board-<pid>.ring, a ring (live_ring.h) mapped into memory and locked by its process for
// as long as it lives. A file whose lock nobody holds was left by a process that ended without
// removing it (a crash); whoever comes across it next, a board starting or the scope, removes it.
// Used by the board to publish and by the scope to find and follow; no toolkit. What differs
// between systems is behind live_folder_os.h, one implementation a system.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "live_ring.h"

namespace live {

// The folder, or a sentence saying why there is none. On Linux $XDG_RUNTIME_DIR/brellix-test,
// within the user's own runtime folder (mode 0700, in memory, emptied at logout); without
// XDG_RUNTIME_DIR, brellix-test-<uid> in the temporary folder, used only while it is a folder of
// this user's that nobody else may enter. On Windows %LOCALAPPDATA%\Brellix Test\run, within the
// user's own profile. `make`: made if it is not there (mode 0700).
struct Folder {
  std::filesystem::path path;
  std::string problem;  // empty when `path` can be used
};
Folder BoardFolder(bool make);

struct BoardEntry {
  std::int64_t pid = 0;
  std::int64_t startedUnixUs = 0;
  std::string program;
  std::filesystem::path path;
};

// The same board: the same process, as a pid may be used again later.
inline bool SameBoard(const BoardEntry& a, const BoardEntry& b) {
  return a.pid == b.pid && a.startedUnixUs == b.startedUnixUs;
}

// The boards whose process runs now, newest first. Files left by processes that ended are removed
// on the way.
std::vector<BoardEntry> RunningBoards(const std::filesystem::path& folder);

class OsFile;

// This process's ring, published in a folder until destroyed: the file is made under another name,
// locked, laid out and only then given its own, so a reader never finds one half made. The
// destructor removes it.
class Publication {
 public:
  // Removes the stale files of the folder first. On failure, nothing and `problem` says why.
  static std::unique_ptr<Publication> Make(const std::filesystem::path& folder,
                                           std::uint32_t capacity, std::int64_t startedUnixUs,
                                           std::string& problem);
  Publication(const Publication&) = delete;
  Publication& operator=(const Publication&) = delete;
  ~Publication();

  RingWriter& Writer() { return *writer_; }
  const std::filesystem::path& Path() const { return path_; }

  // Removes the file, and the folder where that leaves it empty, while the ring stays mapped and
  // written: for a process that ends without running destructors (std::quick_exit).
  void Withdraw();

 private:
  Publication() = default;
  // Makes the ring's file as `making`, lays it out and renames it `path`; what went wrong, or
  // nothing.
  std::string LayOut(const std::filesystem::path& making, const std::filesystem::path& path,
                     std::uint32_t capacity, std::int64_t startedUnixUs, std::int64_t pid);

  std::filesystem::path path_;
  std::unique_ptr<OsFile> file_;
  std::unique_ptr<RingWriter> writer_;
};

// A board's ring, read-only, for as long as the reader likes: it stays readable after the board's
// process ended and its file was removed.
class Subscription {
 public:
  // Nothing when the file is gone or is not a ring.
  static std::unique_ptr<Subscription> Open(const BoardEntry& board);
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription();

  RingReader& Reader() { return *reader_; }
  // Whether the board's process has ended (it no longer holds the file's lock).
  bool Ended() const;

 private:
  Subscription() = default;

  std::unique_ptr<OsFile> file_;
  std::unique_ptr<RingReader> reader_;
};

// This process's id and its program's name, as a published ring records them.
std::int64_t ThisProcessId();
std::string ThisProgramName();

}  // namespace live
