// The pulse rule: the DAC code of each step of the 8-bit step counter. Even steps are the
// mid-scale baseline; odd steps are pulses whose height rises and falls over eight pulses.
#pragma once

#include <cstdint>

// The code queued for step `step` (0 to 255). The pattern repeats every 16 steps, so the wrap of
// the step counter from 255 to 0 is seamless.
std::uint16_t PulseCode(std::uint8_t step);
