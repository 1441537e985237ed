// What a simulated board tells the world, one event at a time: the kinds of event, their wire
// numbers, their names in the trace's text, whether their lines may wait, and what each of their
// fields holds, stated once in kEvents. The trace's text (trace_line.h) and the live ring
// (live_ring.h) carry these events, each in its own encoding; the ring stores a kind as its wire
// number, so the kinds are part of the ring's format, which live_ring.h pins by their fingerprint.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace board_output {

// The kinds, each numbered as the ring stores it (its wire number).
enum class EventKind : std::uint8_t {
  Range = 0,
  Direct = 1,
  Start = 2,
  Topup = 3,
  Point = 4,
  Underrun = 5,
  Stop = 6,
};

struct Event {
  std::int64_t tUs = 0;  // microseconds on the board's clock, since the library's load
  EventKind kind = EventKind::Stop;
  // a, b, c: what each holds is named in the kind's row of kEvents; 0 where the kind leaves it
  // empty.
  std::array<std::uint32_t, 3> fields{};

  bool operator==(const Event&) const = default;
};

// The highest code of a DAC channel (16 bits).
inline constexpr std::uint32_t kMaxCode = 65535;
// The board's own limits on its start: a period of 1 us to 60 s, a queue of up to a million points.
inline constexpr std::uint32_t kMaxPeriodUs = 60'000'000;
inline constexpr std::uint32_t kMaxDepth = 1'000'000;

// One of an event's three fields: what it holds, and the values it may take.
struct EventField {
  std::string_view name;  // empty for a field the kind leaves empty
  std::uint32_t min = 0;
  std::uint32_t max = 0;

  [[nodiscard]] constexpr bool Carried() const { return !name.empty(); }
};

struct EventShape {
  EventKind kind;
  std::string_view name;
  // Its line is handed on at the end of the board's call rather than waiting in the trace's
  // buffer: after it the board may well be called no more for a long time. Points, top-ups and
  // underruns come hundreds a second and may wait.
  bool urgent;
  std::array<EventField, 3> fields;  // a, b, c
};

// Every kind, in the order of its wire number.
inline constexpr std::array<EventShape, 7> kEvents{{
    {EventKind::Range, "range", true, {{{"range code", 0, 3}, {}, {}}}},
    {EventKind::Direct,
     "direct",
     true,
     {{{"code 0", 0, kMaxCode}, {"code 1", 0, kMaxCode}, {"code 2", 0, kMaxCode}}}},
    {EventKind::Start,
     "start",
     true,
     {{{"period in us", 1, kMaxPeriodUs}, {"queue depth", 1, kMaxDepth}, {}}}},
    {EventKind::Topup, "topup", false, {{{"points waiting", 0, UINT32_MAX}, {}, {}}}},
    {EventKind::Point,
     "point",
     false,
     {{{"code 0", 0, kMaxCode}, {"code 1", 0, kMaxCode}, {"code 2", 0, kMaxCode}}}},
    {EventKind::Underrun, "underrun", false, {{{"empty slots", 1, UINT32_MAX}, {}, {}}}},
    {EventKind::Stop, "stop", true, {}},
}};

constexpr bool WellFormed() {
  for (std::size_t i = 0; i < kEvents.size(); ++i) {
    if (static_cast<std::size_t>(kEvents[i].kind) != i) {
      return false;
    }
    for (const EventField& field : kEvents[i].fields) {
      // A field carried may be other than 0; one left empty is always 0.
      if (field.Carried() ? field.max == 0 || field.min > field.max : field.max != 0) {
        return false;
      }
    }
  }
  return static_cast<std::size_t>(EventKind::Stop) + 1 == kEvents.size();
}
static_assert(WellFormed(),
              "kEvents lists every kind once, in the order of its wire number, and names the "
              "fields it carries");

constexpr const EventShape& ShapeOf(EventKind kind) {
  return kEvents[static_cast<std::size_t>(kind)];
}

// A fingerprint of the kinds as a reader of another build meets them: each kind's wire number, its
// name and the names of its fields, in order (FNV-1a). The live ring pins it to its version.
constexpr std::uint64_t KindsFingerprint() {
  std::uint64_t hash = 0xcbf29ce484222325;
  const auto add = [&hash](std::uint8_t byte) { hash = (hash ^ byte) * 0x100000001b3; };
  const auto addText = [&add](std::string_view text) {
    for (const char c : text) {
      add(static_cast<std::uint8_t>(c));
    }
    add(0);
  };
  for (const EventShape& shape : kEvents) {
    add(static_cast<std::uint8_t>(shape.kind));
    addText(shape.name);
    for (const EventField& field : shape.fields) {
      addText(field.name);
    }
  }
  return hash;
}

}  // namespace board_output
