#include "pulse_code.h"

#include <array>
#include <cmath>
#include <numbers>

namespace {

// level = (0.75 - 0.25 cos(2 pi frac(k / 8))) * (s and 1), with k = s div 2;
// code = (level * 0.5 + 0.5) * 65535, rounded to the nearest integer, ties to even.
std::uint16_t ComputePulseCode(unsigned step) {
  const unsigned k = step >> 1U;
  const double turns = static_cast<double>(k) / 8.0;
  const double phase = (turns - std::floor(turns)) * 2.0 * std::numbers::pi;
  const double level = (0.75 - 0.25 * std::cos(phase)) * static_cast<double>(step & 1U);
  const double v = level * 0.5 + 0.5;
  // nearbyint rounds in the default mode, to nearest with ties to even (32767.5 gives 32768).
  return static_cast<std::uint16_t>(std::nearbyint(v * 65535.0));
}

std::array<std::uint16_t, 256> BuildTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned step = 0; step < table.size(); ++step) {
    table[step] = ComputePulseCode(step);
  }
  return table;
}

// Computed once, before the first point is queued, so no point pays for a cosine.
const std::array<std::uint16_t, 256> kPulseCodes = BuildTable();

}  // namespace

std::uint16_t PulseCode(std::uint8_t step) {
  return kPulseCodes[step];
}
