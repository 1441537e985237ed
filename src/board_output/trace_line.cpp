/*
 * Turns an event into a line of text and back. Both directions take names and fields from the
 * events' shapes, so the writer leaves empty just those fields that the parser requires to be
 * empty. Parsing goes in stages and gives up at the first mismatch: split at the commas, read the
 * time, find the name, check each field against its bounds.
 */
#include "trace_line.h"

#include <charconv>
#include <cstdint>

namespace board_output {
namespace {

// Far beyond any run (about 292 000 years) yet clear of overflow when times are added.
constexpr std::uint64_t kMaxTimeUs = std::uint64_t{1} << 62;

// A plain decimal number: digits only, no sign, no blanks, no leading plus.
template <typename T>
std::optional<T> Number(std::string_view text, T max) {
  // from_chars would take a leading minus for a signed T, so the first character is checked here.
  // Leading zeros pass: 007 reads as 7.
  if (text.empty() || text.front() < '0' || text.front() > '9') {
    return std::nullopt;
  }
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Overflow sets `error`, so 4294967296 in a 32-bit field is refused, not wrapped to 0. The check
  // of `end` refuses trailing characters, as in 12x.
  if (error != std::errc{} || end != text.data() + text.size() || value > max) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::string_view FormatTraceLine(const Event& event, TraceLineBuffer& buffer) {
  const EventShape& shape = ShapeOf(event.kind);
  char* const end = buffer.data() + buffer.size();
  char* next = std::to_chars(buffer.data(), end, event.tUs).ptr;
  *next++ = ',';
  // copy returns the number of characters copied; added to `next`, it gives the position after the
  // name.
  next = shape.name.copy(next, shape.name.size()) + next;
  for (std::size_t i = 0; i < event.fields.size(); ++i) {
    *next++ = ',';
    if (shape.fields[i].Carried()) {
      next = std::to_chars(next, end, event.fields[i]).ptr;
    }
  }
  *next++ = '\n';
  return {buffer.data(), static_cast<std::size_t>(next - buffer.data())};
}

std::optional<Event> ParseTraceLine(std::string_view line) {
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
    // For the last field `comma` is npos, and substr cuts the oversized length at the end of the
    // line.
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
  for (const EventShape& shape : kEvents) {
    if (parts[1] != shape.name) {
      continue;
    }
    Event event{static_cast<std::int64_t>(*time), shape.kind, {}};
    for (std::size_t i = 0; i < 3; ++i) {
      const std::string_view field = parts[i + 2];
      const EventField& bounds = shape.fields[i];
      if (!bounds.Carried()) {
        // Even a 0 in a field the event does not use refuses the line.
        if (!field.empty()) {
          return std::nullopt;
        }
        continue;
      }
      const auto value = Number<std::uint32_t>(field, bounds.max);
      if (!value || *value < bounds.min) {
        return std::nullopt;
      }
      event.fields[i] = *value;
    }
    return event;
  }
  return std::nullopt;
}

}  // namespace board_output
