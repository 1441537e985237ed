// One line of the board's trace, `<t_us>,<event>,<a>,<b>,<c>`, with t_us in microseconds on the
// board's clock and the fields an event does not use left empty: written by the board, parsed
// strictly by the scope, where a line that is not exactly such a line, with fields in range for its
// event, is refused.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "board_event.h"

namespace board_output {

// Room for the longest line: a 19-digit time, the longest name, three 10-digit fields, the commas
// and the newline.
using TraceLineBuffer = std::array<char, 64>;

// The line of `event`, its newline included, formatted into `buffer` without allocating.
std::string_view FormatTraceLine(const Event& event, TraceLineBuffer& buffer);

// The event on `line` (without its newline; a trailing carriage return is allowed), or nothing.
std::optional<Event> ParseTraceLine(std::string_view line);

}  // namespace board_output
