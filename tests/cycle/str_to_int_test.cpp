#include "str_to_int.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

using namespace std::string_view_literals;

// The window's error box shows any std::runtime_error by its message, so the conversion error must
// be one.
static_assert(std::is_base_of_v<std::runtime_error, ConversionError>);

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

struct Accepted {
  std::string_view text;
  std::int32_t value;
};

TEST(StrToIntTest, ConvertsEveryFormTheRuleAllows) {
  const std::vector<Accepted> rows = {
      // Decimal, blanks and signs.
      {"0", 0},
      {"42", 42},
      {"   42", 42},
      {"+42", 42},
      {"-42", -42},
      {"  -42", -42},
      {"-0", 0},
      {"010", 10},  // a leading zero is no octal prefix
      // Hexadecimal after either prefix, digits in either case.
      {"$1F", 31},
      {"$1f", 31},
      {"0x1F", 31},
      {"0X1f", 31},
      {"0xabcDEF", 0xABCDEF},
      {"$0", 0},
      {"0x0", 0},
      {"-$1F", -31},
      {"+0x10", 16},
      {"  $10", 16},
      // The limits on both sides; leading zeros do not count towards them.
      {"2147483647", kMax},
      {"-2147483648", kMin},
      {"+2147483647", kMax},
      {"$7FFFFFFF", kMax},
      {"0x7fffffff", kMax},
      {"-$80000000", kMin},
      {"-0X80000000", kMin},
      {"0000000000000000000042", 42},
      {"-00000000002147483648", kMin},
      {"$000000007FFFFFFF", kMax},
  };
  for (const Accepted& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(StrToInt(row.text), row.value);
  }
}

struct Refused {
  std::string_view text;
  // What the error box shows: what() read as a C string.
  std::string_view message;
};

TEST(StrToIntTest, RefusesEverythingElseWithTheExactMessage) {
  const std::vector<Refused> rows = {
      // Nothing to convert.
      {"", "'' is not a valid integer value"},
      {"   ", "'   ' is not a valid integer value"},
      {"+", "'+' is not a valid integer value"},
      {"-", "'-' is not a valid integer value"},
      {"$", "'$' is not a valid integer value"},
      {"0x", "'0x' is not a valid integer value"},
      {"0X", "'0X' is not a valid integer value"},
      {"-$", "'-$' is not a valid integer value"},
      {" +0x", "' +0x' is not a valid integer value"},
      // Blanks other than leading spaces.
      {"\t42", "'\t42' is not a valid integer value"},
      {"42 ", "'42 ' is not a valid integer value"},
      {"4 2", "'4 2' is not a valid integer value"},
      {"- 1", "'- 1' is not a valid integer value"},
      // Signs in the wrong place or twice.
      {"--1", "'--1' is not a valid integer value"},
      {"+-1", "'+-1' is not a valid integer value"},
      {"1-", "'1-' is not a valid integer value"},
      {"$-1", "'$-1' is not a valid integer value"},
      {"0x+1", "'0x+1' is not a valid integer value"},
      // Other characters.
      {"$0x1", "'$0x1' is not a valid integer value"},
      {"0A", "'0A' is not a valid integer value"},
      {"x1F", "'x1F' is not a valid integer value"},
      {"$G", "'$G' is not a valid integer value"},
      {"0x1g", "'0x1g' is not a valid integer value"},
      {"0b101", "'0b101' is not a valid integer value"},
      {"1.0", "'1.0' is not a valid integer value"},
      {"1e3", "'1e3' is not a valid integer value"},
      {"1,000", "'1,000' is not a valid integer value"},
      {"12abc", "'12abc' is not a valid integer value"},
      // Bytes outside ASCII: full-width digits, a no-break space before and after, a stray byte.
      {"\xEF\xBC\x91\xEF\xBC\x92", "'\xEF\xBC\x91\xEF\xBC\x92' is not a valid integer value"},
      {"\xC2\xA0+1", "'\xC2\xA0+1' is not a valid integer value"},
      {"42\xC2\xA0", "'42\xC2\xA0' is not a valid integer value"},
      {"4\xFF", "'4\xFF' is not a valid integer value"},
      // A NUL inside the text is a character like any other, not its end; the message, read as a
      // C string, stops there, as a message box shows it.
      {"12\0"sv, "'12"},
      // Outside the signed 32-bit range, decimal and hexadecimal.
      {"2147483648", "'2147483648' is not a valid integer value"},
      {"-2147483649", "'-2147483649' is not a valid integer value"},
      {"0002147483648", "'0002147483648' is not a valid integer value"},
      {"$80000000", "'$80000000' is not a valid integer value"},
      {"0x80000000", "'0x80000000' is not a valid integer value"},
      {"-$80000001", "'-$80000001' is not a valid integer value"},
      {"$FFFFFFFF", "'$FFFFFFFF' is not a valid integer value"},
      {"$100000000", "'$100000000' is not a valid integer value"},
      {"99999999999999999999999999999999",
       "'99999999999999999999999999999999' is not a valid integer value"},
      {"-$FFFFFFFFFFFFFFFFFFFFFFFF", "'-$FFFFFFFFFFFFFFFFFFFFFFFF' is not a valid integer value"},
  };
  for (const Refused& row : rows) {
    SCOPED_TRACE(std::string(row.text));
    try {
      const std::int32_t value = StrToInt(row.text);
      ADD_FAILURE() << "converted to " << value;
    } catch (const ConversionError& error) {
      EXPECT_EQ(std::string_view(error.what()), row.message);
    }
  }
}

}  // namespace
