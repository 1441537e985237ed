#include "device_calls.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "last_os_error.h"

namespace {

// The libraries take an array of these as pairs of 16-bit words, channel first, each word
// little-endian in memory: the header fixes the size and offsets, this the order of the bytes.
TEST(ChannelValueTest, IsChannelThenValueAsTwoLittleWords) {
  // Set by name, as the program sets a point's codes.
  ChannelValue values[2] = {};
  values[0].Channel = 0x0102;
  values[0].Value = 0xA0B0;
  values[1].Channel = 0x0304;
  values[1].Value = 0xC0D0;
  unsigned char bytes[sizeof values];
  std::memcpy(bytes, values, sizeof bytes);
  const unsigned char expected[] = {0x02, 0x01, 0xB0, 0xA0, 0x04, 0x03, 0xD0, 0xC0};
  EXPECT_THAT(bytes, testing::ElementsAreArray(expected));
}

TEST(DeviceConstantsTest, MatchTheLibrariesValues) {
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
