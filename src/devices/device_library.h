// DeviceLibrary: the one indirection point between the logic and the board. The logic calls the
// outside libraries only through it, so tests can script every answer and record every call;
// ImportedDeviceLibrary is the production form that forwards to the imported functions.
#pragma once

#include <cstdint>

#include "device_calls.h"

class DeviceLibrary {
 public:
  DeviceLibrary() = default;
  DeviceLibrary(const DeviceLibrary&) = delete;
  DeviceLibrary& operator=(const DeviceLibrary&) = delete;
  DeviceLibrary(DeviceLibrary&&) = delete;
  DeviceLibrary& operator=(DeviceLibrary&&) = delete;
  virtual ~DeviceLibrary() = default;

  virtual std::uint32_t AIOUSB_ReloadDeviceLinks() = 0;
  virtual std::uint32_t ResolveDeviceIndex(std::uint32_t pseudoIndex) = 0;
  virtual std::uint32_t DACMultiDirect(std::uint32_t deviceIndex, const ChannelValue* values,
                                       std::uint32_t count) = 0;
  virtual std::uint32_t DACSetBoardRange(std::uint32_t deviceIndex, std::uint32_t rangeCode) = 0;
  virtual std::uint32_t Tervox_Start(std::uint32_t deviceIndex, double pointPeriod,
                                     std::int32_t queueDepth) = 0;
  virtual std::uint32_t Tervox_QueueMulti(std::uint32_t deviceIndex, const ChannelValue* values,
                                          std::uint32_t count) = 0;
  virtual std::uint32_t Tervox_Stop(std::uint32_t deviceIndex) = 0;

  // The calling thread's last operating-system error value (errno on POSIX, GetLastError on
  // Windows), read right after a failed call to tell the user why it failed.
  virtual std::uint32_t LastOsError() = 0;

  // Whether our simulated board answers these calls in place of the vendor's libraries, as the
  // libraries themselves say: only ours export the sign (simulated_board_sign.h).
  virtual bool SimulatedBoardStandsIn() = 0;
};

// Forwards every call to the functions imported from the AIOUSB and Tervox libraries.
class ImportedDeviceLibrary final : public DeviceLibrary {
 public:
  std::uint32_t AIOUSB_ReloadDeviceLinks() override;
  std::uint32_t ResolveDeviceIndex(std::uint32_t pseudoIndex) override;
  std::uint32_t DACMultiDirect(std::uint32_t deviceIndex, const ChannelValue* values,
                               std::uint32_t count) override;
  std::uint32_t DACSetBoardRange(std::uint32_t deviceIndex, std::uint32_t rangeCode) override;
  std::uint32_t Tervox_Start(std::uint32_t deviceIndex, double pointPeriod,
                             std::int32_t queueDepth) override;
  std::uint32_t Tervox_QueueMulti(std::uint32_t deviceIndex, const ChannelValue* values,
                                  std::uint32_t count) override;
  std::uint32_t Tervox_Stop(std::uint32_t deviceIndex) override;
  std::uint32_t LastOsError() override;
  bool SimulatedBoardStandsIn() override;
};
