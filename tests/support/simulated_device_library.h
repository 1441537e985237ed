// A DeviceLibrary that forwards every call to a SimulatedBoard, so the logic can be driven against
// the simulated board on a fake clock, without the shared libraries and their one board.
#pragma once

#include "device_library.h"
#include "last_os_error.h"
#include "simulated_board.h"

namespace test_support {

class SimulatedDeviceLibrary : public DeviceLibrary {
 public:
  explicit SimulatedDeviceLibrary(simboard::SimulatedBoard& board) : board_(board) {}

  std::uint32_t AIOUSB_ReloadDeviceLinks() override { return board_.AIOUSB_ReloadDeviceLinks(); }
  std::uint32_t ResolveDeviceIndex(std::uint32_t pseudoIndex) override {
    return board_.ResolveDeviceIndex(pseudoIndex);
  }
  std::uint32_t DACMultiDirect(std::uint32_t deviceIndex, const ChannelValue* values,
                               std::uint32_t count) override {
    return board_.DACMultiDirect(deviceIndex, values, count);
  }
  std::uint32_t DACSetBoardRange(std::uint32_t deviceIndex, std::uint32_t rangeCode) override {
    return board_.DACSetBoardRange(deviceIndex, rangeCode);
  }
  std::uint32_t Tervox_Start(std::uint32_t deviceIndex, double pointPeriod,
                             std::int32_t queueDepth) override {
    return board_.Tervox_Start(deviceIndex, pointPeriod, queueDepth);
  }
  std::uint32_t Tervox_QueueMulti(std::uint32_t deviceIndex, const ChannelValue* values,
                                  std::uint32_t count) override {
    return board_.Tervox_QueueMulti(deviceIndex, values, count);
  }
  std::uint32_t Tervox_Stop(std::uint32_t deviceIndex) override {
    return board_.Tervox_Stop(deviceIndex);
  }
  std::uint32_t LastOsError() override { return os_error::Last(); }
  bool SimulatedBoardStandsIn() override { return true; }

 private:
  simboard::SimulatedBoard& board_;
};

}  // namespace test_support
