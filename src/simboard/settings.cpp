/*
 * Reads the board's settings through the look-up it is given, and touches neither the real
 * environment nor standard error. Each variable passes through Value, which drops an empty one,
 * and the numeric ones then through the strict number parsers. A malformed value leaves its
 * setting at the default and adds a message to the problems, which the caller prints.
 */
#include "settings.h"

#include <charconv>
#include <string_view>
#include <system_error>

namespace simboard {

namespace {

constexpr std::string_view kCodeForm = "<code>, a decimal number from 1 to 4294967295";
constexpr std::string_view kQueueForm =
    "<code>[@<n>], a decimal code from 1 to 4294967295, optionally followed by @ and a call "
    "number from 1 to 4294967295";
constexpr std::string_view kAbsentForm = "1 (no board attached) or 0";

// The whole of `text` as an unsigned 32-bit decimal number: no sign, space or other character.
std::optional<std::uint32_t> ParseNumber(std::string_view text) {
  std::uint32_t value = 0;
  const char* const last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value);
  // from_chars stops at the first character it cannot use, so "12x" parses as 12 and is caught
  // only by `end != last`. 4294967296 is caught by the range error.
  if (text.empty() || error != std::errc{} || end != last) {
    return std::nullopt;
  }
  return value;
}

// A failure code: 0 would be no failure at all (a queue that answers 0 and takes nothing would keep
// its feeder offering points for ever), so it is refused.
std::optional<std::uint32_t> ParseCode(std::string_view text) {
  const std::optional<std::uint32_t> code = ParseNumber(text);
  // An empty optional does not equal 0, so a failed parse passes this test and is returned empty
  // below.
  if (code == 0U) {
    return std::nullopt;
  }
  return code;
}

// The text depends on nothing but the variable, its value and the form, so the same bad value
// gives the same message at each reading; ProcessWideBoard relies on that to report it once.
std::string Problem(const char* variable, std::string_view value, std::string_view form) {
  std::string message = "simboard: ignoring ";
  message.append(variable).append("=\"").append(value).append("\": it takes the form ");
  message.append(form);
  return message;
}

// The value of `variable`, with the empty string taken as not set.
std::optional<std::string> Value(const EnvironmentLookUp& lookUp, const char* variable) {
  std::optional<std::string> value = lookUp(variable);
  if (value && value->empty()) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::uint32_t> ReadCode(const EnvironmentLookUp& lookUp, const char* variable,
                                      std::vector<std::string>& problems) {
  const std::optional<std::string> value = Value(lookUp, variable);
  if (!value) {
    return std::nullopt;
  }
  // Nothing is returned both for an unset variable and for a refused one; only the latter leaves a
  // message.
  const std::optional<std::uint32_t> code = ParseCode(*value);
  if (!code) {
    problems.push_back(Problem(variable, *value, kCodeForm));
  }
  return code;
}

void ReadQueueFault(const EnvironmentLookUp& lookUp, Faults& faults,
                    std::vector<std::string>& problems) {
  constexpr const char* kVariable = "SIMBOARD_FAIL_QUEUE";
  const std::optional<std::string> value = Value(lookUp, kVariable);
  if (!value) {
    return;
  }
  const std::string_view text = *value;
  const std::size_t at = text.find('@');
  // With no '@', `at` is npos and substr takes the whole text as the code.
  const std::optional<std::uint32_t> code = ParseCode(text.substr(0, at));
  // Call 0 stands for every call, as Tervox_QueueMulti reads it. "5@3" fails the third call with
  // code 5, and a plain "5" fails them all. A written "@0" is therefore refused below, as is "5@"
  // with nothing after it.
  std::optional<std::uint32_t> call = 0;
  if (at != std::string_view::npos) {
    call = ParseNumber(text.substr(at + 1));
  }
  if (!code || !call || (at != std::string_view::npos && *call == 0)) {
    problems.push_back(Problem(kVariable, text, kQueueForm));
    return;
  }
  // Set together, only after both parts have passed, so a half-valid value changes no fault.
  faults.queue = code;
  faults.queueCall = *call;
}

}  // namespace

Settings ReadSettings(const EnvironmentLookUp& lookUp) {
  Settings settings;
  if (const std::optional<std::string> absent = Value(lookUp, "SIMBOARD_ABSENT")) {
    // Compared as text, not as a number: "01" or "true" is reported and the board stays attached.
    if (*absent == "1") {
      settings.absent = true;
    } else if (*absent != "0") {
      settings.problems.push_back(Problem("SIMBOARD_ABSENT", *absent, kAbsentForm));
    }
  }
  settings.faults.start = ReadCode(lookUp, "SIMBOARD_FAIL_START", settings.problems);
  settings.faults.stop = ReadCode(lookUp, "SIMBOARD_FAIL_STOP", settings.problems);
  ReadQueueFault(lookUp, settings.faults, settings.problems);
  // The path is taken as it stands; whether it can be opened shows only when the board is made.
  settings.tracePath = Value(lookUp, "SIMBOARD_TRACE").value_or("");
  return settings;
}

}  // namespace simboard
