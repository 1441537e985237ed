// Trace text as the simulated board writes it while the program plays its pulse train: a start,
// then a point every period (the smallest pulse first), a top-up mark every sixth point.
#pragma once

#include <cstdint>
#include <string>

#include "pulse_code.h"

inline constexpr std::int64_t kTracePeriodUs = 2500;

// The time of the first point of PulseTrainTrace(…, startUs).
inline std::int64_t FirstPointUs(std::int64_t startUs) {
  return startUs + 15'000;
}

inline std::string PointLine(std::int64_t tUs, std::uint16_t code) {
  const std::string codes = std::to_string(code);
  return std::to_string(tUs) + ",point," + codes + "," + codes + "," + codes + "\n";
}

// Points first..first+count-1 of the train started at `startUs` (with its start line when
// `first` is 0).
inline std::string PulseTrainTrace(std::uint64_t count, std::int64_t startUs = 1000,
                                   std::uint64_t first = 0) {
  std::string text;
  if (first == 0) {
    text = std::to_string(startUs) + ",start,2500,25,\n";
  }
  for (std::uint64_t i = first; i < first + count; ++i) {
    const auto tUs = FirstPointUs(startUs) + static_cast<std::int64_t>(i) * kTracePeriodUs;
    if (i % 6 == 0) {
      text += std::to_string(tUs) + ",topup,0,,\n";
    }
    // The step counter wraps from 255 to 0 on purpose, as the program's does.
    text += PointLine(tUs, PulseCode(static_cast<std::uint8_t>(i + 1)));
  }
  return text;
}
