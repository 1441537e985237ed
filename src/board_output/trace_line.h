// One line of the simulated board's trace, `<t_us>,<event>,<a>,<b>,<c>`, parsed strictly: a line
// that is not exactly such a line, with fields in range for its event, is refused.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace scope {

enum class EventKind : std::uint8_t { Range, Direct, Start, Topup, Point, Underrun, Stop };

struct TraceEvent {
  std::int64_t tUs = 0;
  EventKind kind = EventKind::Stop;
  // a, b, c as the event defines them; 0 where unused.
  std::array<std::uint32_t, 3> fields{};
};

inline constexpr std::uint32_t kMaxCode = 65535;

// The event on `line` (without its newline; a trailing carriage return is allowed), or nothing.
std::optional<TraceEvent> ParseTraceLine(std::string_view line);

}  // namespace scope
