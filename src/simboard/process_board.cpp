#include "process_board.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <new>
#include <set>
#include <string>

#include "last_os_error.h"
#include "live_folder.h"
#include "settings.h"

namespace simboard {

namespace {

// The origin of the board's clock and of the trace's times.
const std::chrono::steady_clock::time_point kLoadTime = std::chrono::steady_clock::now();

std::chrono::nanoseconds SinceLoad() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                              kLoadTime);
}

std::optional<std::string> LookUpEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) {
    return std::nullopt;
  }
  return std::string(value);
}

// The board's live output, published for the scope from the library's load to its unload, so a
// scope finds the program as soon as it runs, before its first call to the board.
class LiveOutput {
 public:
  LiveOutput() noexcept {
    std::string problem;
    try {
      const live::Folder folder = live::BoardFolder(true);
      problem = folder.problem;
      if (problem.empty()) {
        const auto started = std::chrono::duration_cast<std::chrono::microseconds>(
            (std::chrono::system_clock::now() - SinceLoad()).time_since_epoch());
        publication_ =
            live::Publication::Make(folder.path, live::kDefaultCapacity, started.count(), problem);
      }
    } catch (const std::exception& error) {
      problem = error.what();
    }
    if (!problem.empty()) {
      std::cerr << "simboard: the scope cannot be shown the board's output live: " << problem
                << '\n';
    }
  }

  live::RingWriter* Writer() { return publication_ ? &publication_->Writer() : nullptr; }

  void Withdraw() {
    if (publication_) {
      publication_->Withdraw();
    }
  }

 private:
  std::unique_ptr<live::Publication> publication_;
};

// Made at the load, before the board, and so unmade after it: the board's last events reach it.
LiveOutput liveOutput;

#ifndef _WIN32
// A program that ends through std::quick_exit (one that finds no display to open) runs no
// destructor, yet leaves no file behind. On Windows the system removes the file with the process.
[[maybe_unused]] const int kWithdrawnAtQuickExit =
    std::at_quick_exit([] { liveOutput.Withdraw(); });
#endif

class ProcessWideBoard {
 public:
  ProcessWideBoard()
      : settings_(ReadAndReport()),
        traceFile_(OpenTrace(settings_.tracePath)),
        board_(
            SinceLoad, [this] { return !ReadAndReport().absent; }, settings_.faults,
            traceFile_.is_open() ? &traceFile_ : nullptr, liveOutput.Writer()) {}

  SimulatedBoard& Board() { return board_; }

 private:
  // Reads the settings afresh; a malformed value is reported the first time it is seen only.
  Settings ReadAndReport() {
    Settings settings = ReadSettings(LookUpEnvironment);
    for (const std::string& problem : settings.problems) {
      if (reported_.insert(problem).second) {
        std::cerr << problem << '\n';
      }
    }
    return settings;
  }

  static std::ofstream OpenTrace(const std::string& path) {
    std::ofstream file;
    if (path.empty()) {
      return file;
    }
    file.open(path, std::ios::out | std::ios::app | std::ios::binary);
    if (!file.is_open()) {
      std::cerr << "simboard: cannot open the trace file SIMBOARD_TRACE=\"" << path
                << "\"; the board runs without a trace\n";
    }
    return file;
  }

  std::set<std::string> reported_;
  Settings settings_;
  std::ofstream traceFile_;
  SimulatedBoard board_;  // last: it writes its trace out into traceFile_ when destroyed
};

// The one lock of the board: every call, and the board's making at the first, run under it.
// Constant-initialised, so it is there before any call and never destroyed before one.
std::mutex boardLock;

SimulatedBoard& Board() {
  static ProcessWideBoard board;
  return board.Board();
}

// Runs `call` on the board under its lock. Nothing thrown leaves: `failed` turns it into the
// call's answer, given kErrorNotEnoughMemory or kErrorInternal.
template <typename Call, typename Failed>
std::uint32_t Answer(Call call, Failed failed) noexcept {
  try {
    const std::lock_guard lock(boardLock);
    return call(Board());
  } catch (const std::bad_alloc&) {
    return failed(kErrorNotEnoughMemory);
  } catch (...) {
    return failed(kErrorInternal);
  }
}

// For the calls that answer a result code: the code itself.
template <typename Call>
std::uint32_t Answer(Call call) noexcept {
  return Answer(call, [](std::uint32_t code) { return code; });
}

}  // namespace

namespace process_board {

std::uint32_t AIOUSB_ReloadDeviceLinks() noexcept {
  return Answer([](SimulatedBoard& board) { return board.AIOUSB_ReloadDeviceLinks(); });
}

std::uint32_t ResolveDeviceIndex(std::uint32_t pseudoIndex) noexcept {
  return Answer(
      [pseudoIndex](SimulatedBoard& board) { return board.ResolveDeviceIndex(pseudoIndex); },
      [](std::uint32_t code) {
        os_error::SetLast(code == kErrorNotEnoughMemory ? os_error::NoMemory()
                                                        : os_error::Internal());
        return kNoDeviceIndex;
      });
}

std::uint32_t DACMultiDirect(std::uint32_t deviceIndex, const ChannelValue* values,
                             std::uint32_t count) noexcept {
  return Answer(
      [=](SimulatedBoard& board) { return board.DACMultiDirect(deviceIndex, values, count); });
}

std::uint32_t DACSetBoardRange(std::uint32_t deviceIndex, std::uint32_t rangeCode) noexcept {
  return Answer(
      [=](SimulatedBoard& board) { return board.DACSetBoardRange(deviceIndex, rangeCode); });
}

std::uint32_t Tervox_Start(std::uint32_t deviceIndex, double pointPeriod,
                           std::int32_t queueDepth) noexcept {
  return Answer([=](SimulatedBoard& board) {
    return board.Tervox_Start(deviceIndex, pointPeriod, queueDepth);
  });
}

std::uint32_t Tervox_QueueMulti(std::uint32_t deviceIndex, const ChannelValue* values,
                                std::uint32_t count) noexcept {
  return Answer(
      [=](SimulatedBoard& board) { return board.Tervox_QueueMulti(deviceIndex, values, count); });
}

std::uint32_t Tervox_Stop(std::uint32_t deviceIndex) noexcept {
  return Answer([=](SimulatedBoard& board) { return board.Tervox_Stop(deviceIndex); });
}

}  // namespace process_board

SimulatedBoard& ProcessBoard() {
  return Board();
}

}  // namespace simboard
