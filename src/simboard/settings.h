// The simulated board's settings, taken from environment variables by the simulated libraries
// alone (the program reads none). Reading them is a pure function of a look-up, so tests hand in
// a table instead of the real environment.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "simboard_export.h"
#include "simulated_board.h"

namespace simboard {

// The value of one variable, or nothing when it is not set.
using EnvironmentLookUp = std::function<std::optional<std::string>(const char* name)>;

struct Settings {
  bool absent = false;    // SIMBOARD_ABSENT=1
  Faults faults;          // SIMBOARD_FAIL_START, SIMBOARD_FAIL_STOP, SIMBOARD_FAIL_QUEUE
  std::string tracePath;  // SIMBOARD_TRACE; empty: no trace
  // One message for each malformed value, naming the variable and the form it takes; the value
  // itself is ignored.
  std::vector<std::string> problems;
};

// A variable set to the empty string counts as not set.
SIMBOARD_EXPORT Settings ReadSettings(const EnvironmentLookUp& lookUp);

}  // namespace simboard
