#include "live_folder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <span>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace live {

namespace {

constexpr std::string_view kPrefix = "board-";
constexpr std::string_view kSuffix = ".ring";

std::filesystem::path FileOf(const std::filesystem::path& folder, std::int64_t pid) {
  return folder / std::string(kPrefix).append(std::to_string(pid)).append(kSuffix);
}

// The pid in a ring's file name, or 0 for any other name.
std::int64_t PidOfName(const std::string& name) {
  if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) ||
      !name.ends_with(kSuffix)) {
    return 0;
  }
  std::int64_t pid = 0;
  const char* first = name.data() + kPrefix.size();
  const char* last = name.data() + name.size() - kSuffix.size();
  const auto [end, error] = std::from_chars(first, last, pid);
  return error == std::errc{} && end == last && pid > 0 ? pid : 0;
}

}  // namespace

// An open file, its lock and its mapping: what the two systems do differently.
class OsFile {
 public:
  OsFile(const OsFile&) = delete;
  OsFile& operator=(const OsFile&) = delete;

#ifdef _WIN32
  // The lock covers one byte far past the end, so it never stands in a reader's way.
  static constexpr DWORD kLockOffsetHigh = 0x40000000;

  static std::unique_ptr<OsFile> Create(const std::filesystem::path& path) {
    // Delete on close: the file goes with the last handle, even when the process is killed.
    return Wrap(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                            nullptr));
  }
  static std::unique_ptr<OsFile> OpenToRead(const std::filesystem::path& path) {
    return Wrap(CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  ~OsFile() {
    Unmap();
    CloseHandle(handle_);
  }
  bool Lock() const {
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    return LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) !=
           0;
  }
  bool LockedByAnother() const {
    if (!Lock()) {
      return true;
    }
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    UnlockFileEx(handle_, 0, 1, 0, &at);
    return false;
  }
  bool Resize(std::size_t bytes) {
    LARGE_INTEGER size{};
    size.QuadPart = static_cast<LONGLONG>(bytes);
    return SetFilePointerEx(handle_, size, nullptr, FILE_BEGIN) != 0 && SetEndOfFile(handle_) != 0;
  }
  std::size_t Size() const {
    LARGE_INTEGER size{};
    return GetFileSizeEx(handle_, &size) != 0 ? static_cast<std::size_t>(size.QuadPart) : 0;
  }
  // Reads the file's first bytes into `into`, all of them or nothing.
  bool ReadStart(std::span<std::byte> into) const {
    OVERLAPPED at{};
    DWORD read = 0;
    return ReadFile(handle_, into.data(), static_cast<DWORD>(into.size()), &read, &at) != 0 &&
           read == into.size();
  }
  std::span<std::byte> Map(std::size_t bytes, bool writable) {
    mapping_ = CreateFileMappingW(handle_, nullptr, writable ? PAGE_READWRITE : PAGE_READONLY, 0, 0,
                                  nullptr);
    if (mapping_ == nullptr) {
      return {};
    }
    void* view = MapViewOfFile(mapping_, writable ? FILE_MAP_WRITE : FILE_MAP_READ, 0, 0, bytes);
    if (view == nullptr) {
      return {};
    }
    view_ = {static_cast<std::byte*>(view), bytes};
    return view_;
  }
  // Whether `path` still names this very file: a file left by a process may not be removed after
  // another process of the same id made a new one under its name.
  bool SameAs(const std::filesystem::path& path) const {
    const std::unique_ptr<OsFile> other = OpenToRead(path);
    BY_HANDLE_FILE_INFORMATION mine{};
    BY_HANDLE_FILE_INFORMATION theirs{};
    return other != nullptr && GetFileInformationByHandle(handle_, &mine) != 0 &&
           GetFileInformationByHandle(other->handle_, &theirs) != 0 &&
           mine.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber &&
           mine.nFileIndexHigh == theirs.nFileIndexHigh &&
           mine.nFileIndexLow == theirs.nFileIndexLow;
  }

 private:
  explicit OsFile(HANDLE handle) : handle_(handle) {}
  static std::unique_ptr<OsFile> Wrap(HANDLE handle) {
    if (handle == INVALID_HANDLE_VALUE) {
      return nullptr;
    }
    return std::unique_ptr<OsFile>(new OsFile(handle));
  }
  void Unmap() {
    if (view_.data() != nullptr) {
      UnmapViewOfFile(view_.data());
    }
    if (mapping_ != nullptr) {
      CloseHandle(mapping_);
    }
  }

  HANDLE handle_;
  HANDLE mapping_ = nullptr;
  std::span<std::byte> view_;
#else
  static std::unique_ptr<OsFile> Create(const std::filesystem::path& path) {
    return Wrap(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  }
  static std::unique_ptr<OsFile> OpenToRead(const std::filesystem::path& path) {
    return Wrap(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  }
  ~OsFile() {
    if (view_.data() != nullptr) {
      ::munmap(view_.data(), view_.size());
    }
    ::close(fd_);
  }
  // flock's lock belongs to the open file, so it is released exactly when the process ends, and
  // the scanning of the folder by the same process never disturbs it.
  bool Lock() {
    return ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  bool LockedByAnother() const {
    if (::flock(fd_, LOCK_SH | LOCK_NB) == 0) {
      ::flock(fd_, LOCK_UN);
      return false;
    }
    return errno == EWOULDBLOCK;
  }
  bool Resize(std::size_t bytes) {
    return ::ftruncate(fd_, static_cast<off_t>(bytes)) == 0;
  }
  std::size_t Size() const {
    struct stat status {};
    return ::fstat(fd_, &status) == 0 ? static_cast<std::size_t>(status.st_size) : 0;
  }
  bool ReadStart(std::span<std::byte> into) const {
    return ::pread(fd_, into.data(), into.size(), 0) == static_cast<ssize_t>(into.size());
  }
  std::span<std::byte> Map(std::size_t bytes, bool writable) {
    void* view =
        ::mmap(nullptr, bytes, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd_, 0);
    if (view == MAP_FAILED) {
      return {};
    }
    view_ = {static_cast<std::byte*>(view), bytes};
    return view_;
  }
  bool SameAs(const std::filesystem::path& path) const {
    struct stat mine {};
    struct stat theirs {};
    return ::fstat(fd_, &mine) == 0 && ::lstat(path.c_str(), &theirs) == 0 &&
           mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
  }

 private:
  explicit OsFile(int fd) : fd_(fd) {}
  static std::unique_ptr<OsFile> Wrap(int fd) {
    if (fd < 0) {
      return nullptr;
    }
    return std::unique_ptr<OsFile>(new OsFile(fd));
  }

  int fd_;
  std::span<std::byte> view_;
#endif
};

namespace {

#ifndef _WIN32
// A folder of this user's alone: a real folder (no link), owned by the user, closed to others.
std::string PrivateFolderProblem(const std::filesystem::path& folder) {
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0) {
    return folder.string() + " cannot be read: " + std::strerror(errno);
  }
  if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() || (status.st_mode & 077) != 0) {
    return folder.string() + " is not a folder of this user's alone";
  }
  return {};
}
#endif

// Makes `folder` where it is not there, closed to others; false when it cannot be made.
bool MakeFolder(const std::filesystem::path& folder) {
#ifdef _WIN32
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return !error;
#else
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
#endif
}

}  // namespace

Folder BoardFolder(bool make) {
  Folder folder;
#ifdef _WIN32
  const char* base = std::getenv("LOCALAPPDATA");
  if (base == nullptr || *base == '\0') {
    folder.problem = "LOCALAPPDATA is not set";
    return folder;
  }
  folder.path = std::filesystem::path(base) / "Brellix Test" / "run";
  if (make && !MakeFolder(folder.path)) {
    folder.problem = "cannot make " + folder.path.string();
  }
#else
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime == '/') {
    folder.path = std::filesystem::path(runtime) / "brellix-test";
  } else {
    const char* temporary = std::getenv("TMPDIR");
    folder.path =
        std::filesystem::path(temporary != nullptr && *temporary == '/' ? temporary : "/tmp") /
        ("brellix-test-" + std::to_string(::geteuid()));
  }
  if (make && !MakeFolder(folder.path)) {
    folder.problem = "cannot make " + folder.path.string() + ": " + std::strerror(errno);
    return folder;
  }
  if (make || std::filesystem::exists(folder.path)) {
    folder.problem = PrivateFolderProblem(folder.path);
  }
#endif
  return folder;
}

std::vector<BoardEntry> RunningBoards(const std::filesystem::path& folder) {
  std::vector<BoardEntry> boards;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::int64_t pid = PidOfName(entry->path().filename().string());
    if (pid == 0) {
      continue;
    }
    const std::unique_ptr<OsFile> file = OsFile::OpenToRead(entry->path());
    if (file == nullptr) {
      continue;
    }
    if (!file->LockedByAnother()) {
      if (file->SameAs(entry->path())) {
        std::error_code ignored;
        std::filesystem::remove(entry->path(), ignored);
      }
      continue;
    }
    // Read rather than mapped: the folder is looked over at every poll of the scope.
    alignas(RingHeader) std::array<std::byte, sizeof(RingHeader)> bytes{};
    const auto& header = *reinterpret_cast<const RingHeader*>(bytes.data());
    if (!file->ReadStart(bytes) || !IsRing(header, file->Size())) {
      continue;
    }
    BoardEntry board;
    board.pid = header.pid;
    board.startedUnixUs = header.startedUnixUs;
    board.program.assign(header.program.data(),
                         std::find(header.program.begin(), header.program.end(), '\0'));
    board.path = entry->path();
    boards.push_back(std::move(board));
  }
  std::sort(boards.begin(), boards.end(), [](const BoardEntry& a, const BoardEntry& b) {
    return a.startedUnixUs != b.startedUnixUs ? a.startedUnixUs > b.startedUnixUs : a.pid > b.pid;
  });
  return boards;
}

std::unique_ptr<Publication> Publication::Make(const std::filesystem::path& folder,
                                               std::uint32_t capacity, std::int64_t startedUnixUs,
                                               std::string& problem) {
  RunningBoards(folder);
  const std::int64_t pid = ThisProcessId();
  const std::filesystem::path making =
      folder / std::string("making-").append(std::to_string(pid)).append(".ring");
  std::error_code error;
  std::filesystem::remove(making, error);
  std::unique_ptr<Publication> publication(new Publication);
  publication->file_ = OsFile::Create(making);
  // The last board of another process may have removed the folder, left empty, meanwhile.
  if (publication->file_ == nullptr && !std::filesystem::exists(folder, error) &&
      MakeFolder(folder)) {
    publication->file_ = OsFile::Create(making);
  }
  if (publication->file_ == nullptr || !publication->file_->Lock() ||
      !publication->file_->Resize(RingBytes(capacity))) {
    problem = "cannot make " + making.string();
    publication->file_.reset();
    std::filesystem::remove(making, error);
    return nullptr;
  }
  const std::span<std::byte> block = publication->file_->Map(RingBytes(capacity), true);
  if (block.empty()) {
    problem = "cannot map " + making.string() + " into memory";
    publication->file_.reset();
    std::filesystem::remove(making, error);
    return nullptr;
  }
  const std::string program = ThisProgramName();
  publication->writer_ = std::make_unique<RingWriter>(block, capacity, pid, startedUnixUs, program);
  publication->path_ = FileOf(folder, pid);
  std::filesystem::rename(making, publication->path_, error);
  if (error) {
    problem = "cannot publish " + publication->path_.string() + ": " + error.message();
    publication->writer_.reset();
    publication->file_.reset();
    std::filesystem::remove(making, error);
    return nullptr;
  }
  return publication;
}

namespace {

// Nothing is left once the last board ends: the folder goes where it is empty (on Windows with the
// program's own folder of the user's above it, where that is empty too), and stays while another
// board's file is in it.
void RemoveIfEmpty(const std::filesystem::path& folder) {
  std::error_code ignored;
  if (std::filesystem::remove(folder, ignored) &&
      folder.parent_path().filename() == "Brellix Test") {
    std::filesystem::remove(folder.parent_path(), ignored);
  }
}

}  // namespace

void Publication::Withdraw() {
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
  RemoveIfEmpty(path_.parent_path());
}

Publication::~Publication() {
  // Removed while still locked, so nobody takes it for a stale file meanwhile.
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
  writer_.reset();
  // Windows keeps the name of a file removed while open until its last handle is closed.
  file_.reset();
  RemoveIfEmpty(path_.parent_path());
}

std::unique_ptr<Subscription> Subscription::Open(const BoardEntry& board) {
  std::unique_ptr<OsFile> file = OsFile::OpenToRead(board.path);
  if (file == nullptr) {
    return nullptr;
  }
  const std::size_t size = file->Size();
  if (size < kHeaderBytes) {
    return nullptr;
  }
  const std::span<const std::byte> block = file->Map(size, false);
  if (block.empty() || !IsRing(block)) {
    return nullptr;
  }
  std::unique_ptr<Subscription> subscription(new Subscription);
  subscription->board_ = board;
  subscription->file_ = std::move(file);
  subscription->reader_ = std::make_unique<RingReader>(block);
  return subscription;
}

Subscription::~Subscription() = default;

bool Subscription::Ended() const {
  return !file_->LockedByAnother();
}

std::int64_t ThisProcessId() {
#ifdef _WIN32
  return static_cast<std::int64_t>(GetCurrentProcessId());
#else
  return static_cast<std::int64_t>(::getpid());
#endif
}

std::string ThisProgramName() {
#ifdef _WIN32
  std::array<wchar_t, MAX_PATH> name{};
  const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
  const std::u8string stem =
      std::filesystem::path(std::wstring(name.data(), length)).stem().u8string();
  return {stem.begin(), stem.end()};
#else
  return program_invocation_short_name;
#endif
}

}  // namespace live
