#include "pulse_code.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// The codes of one 16-step repeat; every even step is the mid-scale baseline.
constexpr std::array<std::uint16_t, 16> kRepeat = {32768, 49151, 32768, 51551, 32768, 57343,
                                                   32768, 63136, 32768, 65535, 32768, 63136,
                                                   32768, 57343, 32768, 51551};

TEST(PulseCodeTest, EveryStepFollowsTheSixteenStepRepeat) {
  for (unsigned step = 0; step < 256; ++step) {
    EXPECT_EQ(PulseCode(static_cast<std::uint8_t>(step)), kRepeat[step % 16]) << "step " << step;
  }
}

}  // namespace
