// The integer conversion of the phase-length edits: text to a signed 32-bit integer by one fixed
// rule, independent of locale. Leading spaces are skipped, then an optional sign, then decimal
// digits, or hexadecimal digits (either case) after "$", "0x" or "0X"; nothing else may follow.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// A text that does not convert; what() is the message shown to the user.
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws ConversionError("'<text>' is not a valid integer value") when `text` breaks the rule or
// its value lies outside the signed 32-bit range.
std::int32_t StrToInt(std::string_view text);
