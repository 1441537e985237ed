// What a simulated board tells the world, one event at a time: the kinds of event, their names in
// the trace's text and the fields each carries, stated once in kEvents. The trace's text
// (trace_line.h) and the live ring (live_ring.h) carry these events, each in its own encoding; the
// ring stores a kind as its number, so the order of the kinds is part of the ring's format.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace board_output {

enum class EventKind : std::uint8_t { Range, Direct, Start, Topup, Point, Underrun, Stop };

struct Event {
  std::int64_t tUs = 0;  // microseconds on the board's clock, since the library's load
  EventKind kind = EventKind::Stop;
  // a, b, c as the kind defines them; 0 where unused.
  std::array<std::uint32_t, 3> fields{};

  bool operator==(const Event&) const = default;
};

// The highest code of a DAC channel (16 bits).
inline constexpr std::uint32_t kMaxCode = 65535;
// The board's own limits on its start: a period of 1 us to 60 s, a queue of up to a million points.
inline constexpr std::uint32_t kMaxPeriodUs = 60'000'000;
inline constexpr std::uint32_t kMaxDepth = 1'000'000;

struct EventShape {
  EventKind kind;
  std::string_view name;
  // Per field: the largest value, 0 for a field that is always empty; and the smallest.
  std::array<std::uint32_t, 3> max;
  std::array<std::uint32_t, 3> min;
};

// Every kind, in the order of EventKind.
inline constexpr std::array<EventShape, 7> kEvents{{
    {EventKind::Range, "range", {3, 0, 0}, {0, 0, 0}},
    {EventKind::Direct, "direct", {kMaxCode, kMaxCode, kMaxCode}, {0, 0, 0}},
    {EventKind::Start, "start", {kMaxPeriodUs, kMaxDepth, 0}, {1, 1, 0}},
    {EventKind::Topup, "topup", {UINT32_MAX, 0, 0}, {0, 0, 0}},
    {EventKind::Point, "point", {kMaxCode, kMaxCode, kMaxCode}, {0, 0, 0}},
    {EventKind::Underrun, "underrun", {UINT32_MAX, 0, 0}, {1, 0, 0}},
    {EventKind::Stop, "stop", {0, 0, 0}, {0, 0, 0}},
}};

constexpr bool InKindOrder() {
  for (std::size_t i = 0; i < kEvents.size(); ++i) {
    if (static_cast<std::size_t>(kEvents[i].kind) != i) {
      return false;
    }
  }
  return static_cast<std::size_t>(EventKind::Stop) + 1 == kEvents.size();
}
static_assert(InKindOrder(), "kEvents lists every kind once, in the order of EventKind");

constexpr const EventShape& ShapeOf(EventKind kind) {
  return kEvents[static_cast<std::size_t>(kind)];
}

}  // namespace board_output
