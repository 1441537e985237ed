/*
 * Runs file and folder operations on POSIX calls. Create and OpenToRead pass their descriptor to
 * Wrap, which returns an object that owns it, or null when the open failed; locking, sizing,
 * mapping and comparing then work on that descriptor until the destructor closes it. BoardFolder
 * picks a folder from the environment, makes it on request and says in `problem` why it cannot be
 * used.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "live_folder.h"
#include "live_folder_os.h"

namespace live {

namespace {

class PosixFile final : public OsFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override {
    if (view_.data() != nullptr) {
      ::munmap(view_.data(), view_.size());
    }
    ::close(fd_);
  }

  // flock's lock belongs to the open file, so it is released exactly when the process ends, and
  // the scanning of the folder by the same process never disturbs it.
  bool Lock() override { return ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }
  // Probes with a shared lock, so two processes probing at once do not take each other for the
  // owner. The descriptor must hold no lock of its own: flock would turn an exclusive lock into a
  // shared one, and the unlock would then drop it.
  bool LockedByAnother() const override {
    if (::flock(fd_, LOCK_SH | LOCK_NB) == 0) {
      ::flock(fd_, LOCK_UN);
      return false;
    }
    return errno == EWOULDBLOCK;
  }
  bool Resize(std::size_t bytes) override {
    return ::ftruncate(fd_, static_cast<off_t>(bytes)) == 0;
  }
  std::size_t Size() const override {
    struct stat status {};
    return ::fstat(fd_, &status) == 0 ? static_cast<std::size_t>(status.st_size) : 0;
  }
  bool ReadStart(std::span<std::byte> into) const override {
    return ::pread(fd_, into.data(), into.size(), 0) == static_cast<ssize_t>(into.size());
  }
  std::span<std::byte> Map(std::size_t bytes, bool writable) override {
    void* view =
        ::mmap(nullptr, bytes, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd_, 0);
    if (view == MAP_FAILED) {
      return {};
    }
    view_ = {static_cast<std::byte*>(view), bytes};
    return view_;
  }
  // Device and inode together identify a file, so this turns false once the path is removed or
  // names another file, even though the descriptor stays open.
  bool SameAs(const std::filesystem::path& path) const override {
    struct stat mine {};
    struct stat theirs {};
    return ::fstat(fd_, &mine) == 0 && ::lstat(path.c_str(), &theirs) == 0 &&
           mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
  }

 private:
  int fd_;
  std::span<std::byte> view_;
};

std::unique_ptr<OsFile> Wrap(int fd) {
  if (fd < 0) {
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd);
}

// A folder of this user's alone: a real folder (no link), owned by the user, closed to others.
std::string PrivateFolderProblem(const std::filesystem::path& folder) {
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0) {
    return folder.string() + " cannot be read: " + std::strerror(errno);
  }
  // lstat does not follow a link, so a link to a folder fails S_ISDIR. The mask 077 covers group
  // and others: mode 0700 passes, while 0750 leaves 050 and is refused.
  if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() || (status.st_mode & 077) != 0) {
    return folder.string() + " is not a folder of this user's alone";
  }
  return {};
}

}  // namespace

std::unique_ptr<OsFile> OsFile::Create(const std::filesystem::path& path) {
  // O_EXCL makes an existing name an error instead of reusing its file. O_CLOEXEC keeps a program
  // started by exec from inheriting the descriptor, and the lock with it.
  return Wrap(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
}

std::unique_ptr<OsFile> OsFile::OpenToRead(const std::filesystem::path& path) {
  return Wrap(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
}

bool MakeFolder(const std::filesystem::path& folder) {
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

void RemoveFolderIfEmpty(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::remove(folder, ignored);
}

Folder BoardFolder(bool make) {
  Folder folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime == '/') {
    folder.path = std::filesystem::path(runtime) / "brellix-test";
  } else {
    const char* temporary = std::getenv("TMPDIR");
    // The user id keeps users apart in a shared folder: with neither variable set, user 1000 gets
    // /tmp/brellix-test-1000.
    folder.path =
        std::filesystem::path(temporary != nullptr && *temporary == '/' ? temporary : "/tmp") /
        ("brellix-test-" + std::to_string(::geteuid()));
  }
  if (make && !MakeFolder(folder.path)) {
    folder.problem = "cannot make " + folder.path.string() + ": " + std::strerror(errno);
    return folder;
  }
  // Without `make`, a folder that does not exist is no problem: its path comes back with `problem`
  // empty.
  if (make || std::filesystem::exists(folder.path)) {
    folder.problem = PrivateFolderProblem(folder.path);
  }
  return folder;
}

std::int64_t ThisProcessId() {
  return static_cast<std::int64_t>(::getpid());
}

std::string ThisProgramName() {
  return program_invocation_short_name;
}

}  // namespace live
