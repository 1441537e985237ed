// What the systems do differently for the folder of running boards: an open file, its lock and its
// mapping, and the making and removing of folders. One implementation a system
// (live_folder_posix.cpp, live_folder_windows.cpp), chosen in CMake; live_folder.cpp builds the
// folder's rules on it. Private to board_output.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>

namespace live {

class OsFile {
 public:
  // A new file, readable and writable, never one that is there already; nothing on failure.
  static std::unique_ptr<OsFile> Create(const std::filesystem::path& path);
  static std::unique_ptr<OsFile> OpenToRead(const std::filesystem::path& path);

  OsFile(const OsFile&) = delete;
  OsFile& operator=(const OsFile&) = delete;
  virtual ~OsFile() = default;

  // Takes the file's lock for as long as it is open, without waiting; the system releases it
  // however the process ends.
  virtual bool Lock() = 0;
  // Whether another open file holds the lock: the process that published it still runs.
  virtual bool LockedByAnother() const = 0;
  virtual bool Resize(std::size_t bytes) = 0;
  virtual std::size_t Size() const = 0;
  // Reads the file's first bytes into `into`, all of them or nothing.
  virtual bool ReadStart(std::span<std::byte> into) const = 0;
  // Maps the file's first `bytes` for as long as it is open; empty on failure.
  virtual std::span<std::byte> Map(std::size_t bytes, bool writable) = 0;
  // Whether `path` still names this very file: a file left by a process may not be removed after
  // another process of the same id made a new one under its name.
  virtual bool SameAs(const std::filesystem::path& path) const = 0;

 protected:
  OsFile() = default;
};

// Makes `folder` where it is not there, closed to others; false when it cannot be made.
bool MakeFolder(const std::filesystem::path& folder);

// Nothing is left once the last board ends: removes `folder` where it is empty, with whatever the
// system's BoardFolder made above it that is left empty too.
void RemoveFolderIfEmpty(const std::filesystem::path& folder);

}  // namespace live
