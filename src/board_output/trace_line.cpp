#include "trace_line.h"

#include <charconv>

namespace scope {
namespace {

// Limits of the board's own start parameters: a period of 1 us to 60 s, a queue of up to a
// million points.
constexpr std::uint32_t kMaxPeriodUs = 60'000'000;
constexpr std::uint32_t kMaxDepth = 1'000'000;
// Far beyond any run (about 292 000 years) yet clear of overflow when times are added.
constexpr std::uint64_t kMaxTimeUs = std::uint64_t{1} << 62;

// A plain decimal number: digits only, no sign, no blanks, no leading plus.
template <typename T>
std::optional<T> Number(std::string_view text, T max) {
  if (text.empty() || text.front() < '0' || text.front() > '9') {
    return std::nullopt;
  }
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value > max) {
    return std::nullopt;
  }
  return value;
}

struct Shape {
  std::string_view name;
  EventKind kind;
  // Per field: the largest value, 0 for a field that must be empty; and the smallest.
  std::array<std::uint32_t, 3> max;
  std::array<std::uint32_t, 3> min;
};

constexpr std::array<Shape, 7> kShapes{{
    {"point", EventKind::Point, {kMaxCode, kMaxCode, kMaxCode}, {0, 0, 0}},
    {"topup", EventKind::Topup, {UINT32_MAX, 0, 0}, {0, 0, 0}},
    {"underrun", EventKind::Underrun, {UINT32_MAX, 0, 0}, {1, 0, 0}},
    {"direct", EventKind::Direct, {kMaxCode, kMaxCode, kMaxCode}, {0, 0, 0}},
    {"start", EventKind::Start, {kMaxPeriodUs, kMaxDepth, 0}, {1, 1, 0}},
    {"stop", EventKind::Stop, {0, 0, 0}, {0, 0, 0}},
    {"range", EventKind::Range, {3, 0, 0}, {0, 0, 0}},
}};

}  // namespace

std::optional<TraceEvent> ParseTraceLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  std::array<std::string_view, 5> parts;
  std::size_t count = 0;
  for (std::size_t begin = 0;;) {
    const std::size_t comma = line.find(',', begin);
    if (count == parts.size()) {
      return std::nullopt;  // a sixth field
    }
    parts[count++] = line.substr(begin, comma - begin);
    if (comma == std::string_view::npos) {
      break;
    }
    begin = comma + 1;
  }
  if (count != parts.size()) {
    return std::nullopt;
  }
  const auto time = Number<std::uint64_t>(parts[0], kMaxTimeUs);
  if (!time) {
    return std::nullopt;
  }
  for (const Shape& shape : kShapes) {
    if (parts[1] != shape.name) {
      continue;
    }
    TraceEvent event{static_cast<std::int64_t>(*time), shape.kind, {}};
    for (std::size_t i = 0; i < 3; ++i) {
      const std::string_view field = parts[i + 2];
      if (shape.max[i] == 0) {
        if (!field.empty()) {
          return std::nullopt;
        }
        continue;
      }
      const auto value = Number<std::uint32_t>(field, shape.max[i]);
      if (!value || *value < shape.min[i]) {
        return std::nullopt;
      }
      event.fields[i] = *value;
    }
    return event;
  }
  return std::nullopt;
}

}  // namespace scope
