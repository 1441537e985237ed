#include "process_board.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <string>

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

class ProcessWideBoard {
 public:
  ProcessWideBoard()
      : settings_(ReadAndReport()),
        traceFile_(OpenTrace(settings_.tracePath)),
        board_(
            SinceLoad, [this] { return !ReadAndReport().absent; }, settings_.faults,
            traceFile_.is_open() ? &traceFile_ : nullptr) {}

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

}  // namespace

SimulatedBoard& ProcessBoard() {
  static ProcessWideBoard board;
  return board.Board();
}

}  // namespace simboard
