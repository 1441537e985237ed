/*
 * Parse goes through the text once, from spaces to sign to base prefix to digits, and answers
 * nothing as soon as the rule is broken; StrToInt turns that empty answer into the exception. The
 * value is gathered as a 64-bit magnitude and gets its sign last, so that -2147483648, whose
 * magnitude does not fit a signed 32-bit integer, needs no special case.
 */
#include "str_to_int.h"

#include <optional>

namespace {

constexpr std::int64_t kLargest = INT32_MAX;
// The magnitude of the smallest value, -2147483648.
constexpr std::int64_t kLargestMagnitude = kLargest + 1;

std::optional<unsigned> DigitValue(char c, unsigned base) {
  unsigned value = 0;
  if (c >= '0' && c <= '9') {
    value = static_cast<unsigned>(c - '0');
  } else if (c >= 'a' && c <= 'f') {
    value = static_cast<unsigned>(c - 'a') + 10U;
  } else if (c >= 'A' && c <= 'F') {
    value = static_cast<unsigned>(c - 'A') + 10U;
  } else {
    return std::nullopt;
  }
  // Letters are read as digits whatever the base, so this test is what refuses them in decimal:
  // 'a' gives 10, which is not below 10.
  if (value >= base) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::int32_t> Parse(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') {
    ++pos;
  }
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  unsigned base = 10;
  // The sign comes before the prefix: "-$10" is -16, while "$-10" fails at the '-'.
  const std::string_view rest = text.substr(pos);
  if (rest.starts_with('$')) {
    base = 16;
    pos += 1;
  } else if (rest.starts_with("0x") || rest.starts_with("0X")) {
    base = 16;
    pos += 2;
  }
  if (pos == text.size()) {
    return std::nullopt;  // no digits at all
  }
  const std::int64_t limit = negative ? kLargestMagnitude : kLargest;
  std::int64_t magnitude = 0;
  for (; pos < text.size(); ++pos) {
    const auto digit = DigitValue(text[pos], base);
    if (!digit) {
      return std::nullopt;
    }
    magnitude = magnitude * base + *digit;
    if (magnitude > limit) {
      return std::nullopt;  // stops before the accumulator itself could overflow
    }
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace

std::int32_t StrToInt(std::string_view text) {
  if (const auto value = Parse(text)) {
    return *value;
  }
  throw ConversionError("'" + std::string(text) + "' is not a valid integer value");
}
