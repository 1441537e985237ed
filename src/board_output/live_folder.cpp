#include "live_folder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <span>
#include <system_error>

#include "live_folder_os.h"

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

// The files of the folder named as a board's ring, open to read.
std::vector<std::pair<std::filesystem::path, std::unique_ptr<OsFile>>> RingFiles(
    const std::filesystem::path& folder) {
  std::vector<std::pair<std::filesystem::path, std::unique_ptr<OsFile>>> files;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (PidOfName(entry->path().filename().string()) == 0) {
      continue;
    }
    if (std::unique_ptr<OsFile> file = OsFile::OpenToRead(entry->path())) {
      files.emplace_back(entry->path(), std::move(file));
    }
  }
  return files;
}

// Removes the file at `path`, open as `file`, when no process holds its lock: it was left by one
// that ended without removing it. Whether it was such a file.
bool RemoveIfStale(const std::filesystem::path& path, const OsFile& file) {
  if (file.LockedByAnother()) {
    return false;
  }
  if (file.SameAs(path)) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  return true;
}

void RemoveStaleBoards(const std::filesystem::path& folder) {
  for (const auto& [path, file] : RingFiles(folder)) {
    RemoveIfStale(path, *file);
  }
}

}  // namespace

std::vector<BoardEntry> RunningBoards(const std::filesystem::path& folder) {
  std::vector<BoardEntry> boards;
  for (const auto& [path, file] : RingFiles(folder)) {
    if (RemoveIfStale(path, *file)) {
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
    board.path = path;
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
  RemoveStaleBoards(folder);
  const std::int64_t pid = ThisProcessId();
  const std::filesystem::path making =
      folder / std::string("making-").append(std::to_string(pid)).append(".ring");
  std::error_code error;
  std::filesystem::remove(making, error);
  std::unique_ptr<Publication> publication(new Publication);
  problem = publication->LayOut(making, FileOf(folder, pid), capacity, startedUnixUs, pid);
  if (problem.empty()) {
    return publication;
  }
  // Unmapped and closed before the name goes: Windows keeps the name of a file open.
  publication->writer_.reset();
  publication->file_.reset();
  std::filesystem::remove(making, error);
  return nullptr;
}

std::string Publication::LayOut(const std::filesystem::path& making,
                                const std::filesystem::path& path, std::uint32_t capacity,
                                std::int64_t startedUnixUs, std::int64_t pid) {
  file_ = OsFile::Create(making);
  // The last board of another process may have removed the folder, left empty, meanwhile.
  std::error_code error;
  if (file_ == nullptr && !std::filesystem::exists(making.parent_path(), error) &&
      MakeFolder(making.parent_path())) {
    file_ = OsFile::Create(making);
  }
  if (file_ == nullptr || !file_->Lock() || !file_->Resize(RingBytes(capacity))) {
    return "cannot make " + making.string();
  }
  const std::span<std::byte> block = file_->Map(RingBytes(capacity), true);
  if (block.empty()) {
    return "cannot map " + making.string() + " into memory";
  }
  writer_ = std::make_unique<RingWriter>(block, capacity, pid, startedUnixUs, ThisProgramName());
  std::filesystem::rename(making, path, error);
  if (error) {
    return "cannot publish " + path.string() + ": " + error.message();
  }
  path_ = path;
  return {};
}

void Publication::Withdraw() {
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
  RemoveFolderIfEmpty(path_.parent_path());
}

Publication::~Publication() {
  // Removed while still locked, so nobody takes it for a stale file meanwhile.
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
  writer_.reset();
  // Windows keeps the name of a file removed while open until its last handle is closed.
  file_.reset();
  RemoveFolderIfEmpty(path_.parent_path());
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
  subscription->file_ = std::move(file);
  subscription->reader_ = std::make_unique<RingReader>(block);
  return subscription;
}

Subscription::~Subscription() = default;

bool Subscription::Ended() const {
  return !file_->LockedByAnother();
}

}  // namespace live
