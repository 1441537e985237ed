/*
 * Pins what calls into the device libraries rely on: the order of the two words in ChannelValue,
 * three constants, and a last error that reads back as set, 0 included.
 */
#include "device_calls.h"

#include <gtest/gtest.h>

#include <cstring>

#include "last_os_error.h"

namespace {

TEST(ChannelValueTest, IsChannelThenValueAsTwoLittleWords) {
  const ChannelValue value{0x0102, 0xA0B0};
  unsigned char bytes[sizeof(ChannelValue)];
  std::memcpy(bytes, &value, sizeof bytes);
  std::uint16_t channel = 0;
  std::uint16_t code = 0;
  std::memcpy(&channel, bytes, 2);
  std::memcpy(&code, bytes + 2, 2);
  EXPECT_EQ(channel, 0x0102);
  EXPECT_EQ(code, 0xA0B0);
}

TEST(DeviceConstantsTest, MatchTheLibrariesValues) {
  // As unsigned 32-bit values, -3 is 4294967293 and -1 is 4294967295.
  EXPECT_EQ(diOnly, static_cast<std::uint32_t>(-3));
  EXPECT_EQ(kNoDeviceIndex, static_cast<std::uint32_t>(-1));
  EXPECT_EQ(kTervoxQueueFull, 21U);
}

TEST(LastOsErrorTest, ReadsBackWhatWasSet) {
  os_error::SetLast(os_error::NoDevice());
  EXPECT_EQ(os_error::Last(), os_error::NoDevice());
  os_error::SetLast(0);
  EXPECT_EQ(os_error::Last(), 0U);
}

}  // namespace
