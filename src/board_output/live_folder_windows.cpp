/*
 * Runs file and folder operations on the Windows API. Create and OpenToRead pass their handle to
 * Wrap, which returns an object that owns it, or null when the open failed; that object also keeps
 * the mapping and the view it makes and releases them in its destructor. BoardFolder builds the
 * folder's path under the user's local profile, and RemoveFolderIfEmpty takes away both levels
 * that MakeFolder may have made.
 */
#include <windows.h>

#include <array>
#include <cstdlib>
#include <string>

#include "live_folder.h"
#include "live_folder_os.h"

namespace live {

namespace {

// The program's own folder in the user's profile, which holds the board folder, "run".
constexpr std::string_view kProgramFolder = "Brellix Test";

class WindowsFile final : public OsFile {
 public:
  explicit WindowsFile(HANDLE handle) : handle_(handle) {}
  ~WindowsFile() override {
    if (view_.data() != nullptr) {
      UnmapViewOfFile(view_.data());
    }
    if (mapping_ != nullptr) {
      CloseHandle(mapping_);
    }
    // When this is the last handle to a file made by Create, closing it deletes the file.
    CloseHandle(handle_);
  }

  bool Lock() override { return TryLock(); }
  // Probes by taking the exclusive lock for a moment and giving it back. Any failure to take it
  // counts as locked.
  bool LockedByAnother() const override {
    if (!TryLock()) {
      return true;
    }
    OVERLAPPED at = LockAt();
    UnlockFileEx(handle_, 0, 1, 0, &at);
    return false;
  }
  // SetEndOfFile cuts or extends the file at the file pointer, so the pointer has to be moved
  // first.
  bool Resize(std::size_t bytes) override {
    LARGE_INTEGER size{};
    size.QuadPart = static_cast<LONGLONG>(bytes);
    return SetFilePointerEx(handle_, size, nullptr, FILE_BEGIN) != 0 && SetEndOfFile(handle_) != 0;
  }
  std::size_t Size() const override {
    LARGE_INTEGER size{};
    return GetFileSizeEx(handle_, &size) != 0 ? static_cast<std::size_t>(size.QuadPart) : 0;
  }
  bool ReadStart(std::span<std::byte> into) const override {
    // The zero offset makes the read begin at byte 0, wherever the file pointer stands.
    OVERLAPPED at{};
    DWORD read = 0;
    return ReadFile(handle_, into.data(), static_cast<DWORD>(into.size()), &read, &at) != 0 &&
           read == into.size();
  }
  std::span<std::byte> Map(std::size_t bytes, bool writable) override {
    // A size of 0, 0 means the file's present length, so the file must have its full size before
    // this call; an empty file cannot be mapped.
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
  // Opens the path anew and compares volume and file index, which together identify a file.
  // `other` stays open during the comparison, because an index may be reused once its file is
  // gone. The cast holds since OpenToRead makes nothing but a WindowsFile.
  bool SameAs(const std::filesystem::path& path) const override {
    const std::unique_ptr<OsFile> other = OpenToRead(path);
    BY_HANDLE_FILE_INFORMATION mine{};
    BY_HANDLE_FILE_INFORMATION theirs{};
    return other != nullptr && GetFileInformationByHandle(handle_, &mine) != 0 &&
           GetFileInformationByHandle(static_cast<const WindowsFile&>(*other).handle_, &theirs) !=
               0 &&
           mine.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber &&
           mine.nFileIndexHigh == theirs.nFileIndexHigh &&
           mine.nFileIndexLow == theirs.nFileIndexLow;
  }

 private:
  // The lock covers one byte far past the end, so it never stands in a reader's way.
  static OVERLAPPED LockAt() {
    OVERLAPPED at{};
    // This is the high half of the offset: 0x40000000 * 2^32 = 2^62. Windows permits a lock beyond
    // the end of a file.
    at.OffsetHigh = 0x40000000;
    return at;
  }
  // The lock is the system's, not this object's: taking it changes nothing here.
  bool TryLock() const {
    OVERLAPPED at = LockAt();
    return LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) !=
           0;
  }

  HANDLE handle_;
  HANDLE mapping_ = nullptr;
  std::span<std::byte> view_;
};

std::unique_ptr<OsFile> Wrap(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE) {
    return nullptr;
  }
  return std::make_unique<WindowsFile>(handle);
}

}  // namespace

std::unique_ptr<OsFile> OsFile::Create(const std::filesystem::path& path) {
  // Delete on close: the file goes with the last handle, even when the process is killed.
  return Wrap(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                          nullptr));
}

// The sharing flags must include write and delete: a handle from Create has both, and an open that
// did not share them would be refused while that handle exists.
std::unique_ptr<OsFile> OsFile::OpenToRead(const std::filesystem::path& path) {
  return Wrap(CreateFileW(path.c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool MakeFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return !error;
}

void RemoveFolderIfEmpty(const std::filesystem::path& folder) {
  std::error_code ignored;
  // remove fails on a folder that still has entries. The parent is tried only when `folder` itself
  // was removed and the parent bears the program's name, so a parent of another name stays.
  if (std::filesystem::remove(folder, ignored) &&
      folder.parent_path().filename() == kProgramFolder) {
    std::filesystem::remove(folder.parent_path(), ignored);
  }
}

Folder BoardFolder(bool make) {
  Folder folder;
  const char* base = std::getenv("LOCALAPPDATA");
  // An empty value would make the path below relative to the current folder.
  if (base == nullptr || *base == '\0') {
    folder.problem = "LOCALAPPDATA is not set";
    return folder;
  }
  folder.path = std::filesystem::path(base) / kProgramFolder / "run";
  if (make && !MakeFolder(folder.path)) {
    folder.problem = "cannot make " + folder.path.string();
  }
  return folder;
}

std::int64_t ThisProcessId() {
  return static_cast<std::int64_t>(GetCurrentProcessId());
}

std::string ThisProgramName() {
  std::array<wchar_t, MAX_PATH> name{};
  const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
  // The stem drops the folder and the extension, and the name is returned as UTF-8 bytes.
  const std::u8string stem =
      std::filesystem::path(std::wstring(name.data(), length)).stem().u8string();
  return {stem.begin(), stem.end()};
}

}  // namespace live
