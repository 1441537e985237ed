// libFuzzer target for the integer conversion of the phase-length edits. Every input goes through
// StrToInt and through a reference written another way (a grammar match by hand, and the value
// worked out as a decimal string of any length); both must agree on acceptance, on the value and
// on the exact message.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "str_to_int.h"

namespace {

struct Outcome {
  bool accepted = false;
  std::int32_t value = 0;
  std::string message;
};

// The magnitude written as decimal digits, times `radix`, plus `digit`; no leading zeros.
std::string MultiplyAdd(const std::string& decimal, int radix, int digit) {
  std::string result;
  int carry = digit;
  for (auto it = decimal.rbegin(); it != decimal.rend(); ++it) {
    const int product = (*it - '0') * radix + carry;
    result.insert(result.begin(), static_cast<char>('0' + product % 10));
    carry = product / 10;
  }
  for (; carry > 0; carry /= 10) {
    result.insert(result.begin(), static_cast<char>('0' + carry % 10));
  }
  const std::size_t first = result.find_first_not_of('0');
  return first == std::string::npos ? "0" : result.substr(first);
}

// The rule: spaces* [+-]? ( [0-9]+ | ('$' | "0x" | "0X") [0-9A-Fa-f]+ ), within -2^31 .. 2^31-1.
Outcome Reference(const std::string& text) {
  Outcome refused;
  refused.message = "'" + text + "' is not a valid integer value";

  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) {
    return refused;
  }
  std::string body = text.substr(start);
  const bool negative = body.front() == '-';
  if (negative || body.front() == '+') {
    body.erase(0, 1);
  }
  int radix = 10;
  if (body.compare(0, 1, "$") == 0) {
    radix = 16;
    body.erase(0, 1);
  } else if (body.compare(0, 2, "0x") == 0 || body.compare(0, 2, "0X") == 0) {
    radix = 16;
    body.erase(0, 2);
  }
  const std::string digits = radix == 16 ? "0123456789abcdef" : "0123456789";
  const std::string upperDigits = radix == 16 ? "0123456789ABCDEF" : digits;
  if (body.empty() || body.find_first_not_of(digits + upperDigits) != std::string::npos) {
    return refused;
  }

  const std::string limit = negative ? "2147483648" : "2147483647";
  std::string magnitude = "0";
  for (const char c : body) {
    std::size_t digit = digits.find(c);
    if (digit == std::string::npos) {
      digit = upperDigits.find(c);
    }
    magnitude = MultiplyAdd(magnitude, radix, static_cast<int>(digit));
    // A longer magnitude than the limit's only grows with more digits.
    if (magnitude.size() > limit.size()) {
      return refused;
    }
  }
  if (magnitude.size() == limit.size() && magnitude > limit) {
    return refused;
  }
  std::int64_t value = 0;
  for (const char c : magnitude) {
    value = value * 10 + (c - '0');
  }
  Outcome accepted;
  accepted.accepted = true;
  accepted.value = static_cast<std::int32_t>(negative ? -value : value);
  return accepted;
}

Outcome UnderTest(const std::string& text) {
  Outcome outcome;
  try {
    outcome.value = StrToInt(text);
    outcome.accepted = true;
  } catch (const ConversionError& error) {
    outcome.message = error.what();
  }
  return outcome;
}

void Report(const std::string& text, const Outcome& got, const Outcome& want) {
  std::fprintf(stderr, "StrToInt disagrees with the reference on %zu bytes:", text.size());
  for (const char c : text) {
    std::fprintf(stderr, " %02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
  }
  std::fprintf(
      stderr,
      "\n  StrToInt:  %s, value %d, message \"%s\"\n  reference: %s, value %d, message \"%s\"\n",
      got.accepted ? "accepted" : "refused", got.value, got.message.c_str(),
      want.accepted ? "accepted" : "refused", want.value, want.message.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Outcome got = UnderTest(text);
  const Outcome want = Reference(text);
  // The message reaches the user as a C string, so it is compared as one.
  const bool agree = got.accepted == want.accepted && got.value == want.value &&
                     std::string_view(got.message.c_str()) == want.message.c_str();
  if (!agree) {
    Report(text, got, want);
    std::abort();
  }
  return 0;
}
