// A DeviceLibrary whose answers are scripted and which records every call with its arguments, so
// tests assert on the transcript: the order of calls is behaviour.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "device_library.h"

namespace test_support {

class ScriptedDeviceLibrary final : public DeviceLibrary {
 public:
  // Scripted answers.
  std::uint32_t resolveResult = 0;
  std::uint32_t lastOsError = 0;
  std::uint32_t startResult = kTervoxOk;
  std::uint32_t stopResult = kTervoxOk;
  // Answers of successive Tervox_QueueMulti calls; once used up, every call answers queueDefault.
  std::deque<std::uint32_t> queueResults;
  std::uint32_t queueDefault = kTervoxQueueFull;
  bool simulatedBoard = false;

  // What happened, one line per call, e.g. "DACMultiDirect(0, [0:0 1:0 2:0], 3)".
  std::vector<std::string> calls;
  // The codes of channel 0 of every point the engine took (answered 0).
  std::vector<std::uint16_t> queuedCodes;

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
  bool SimulatedBoardStandsIn() override { return simulatedBoard; }

  // The calls that were not Tervox_QueueMulti, which a long top-up would otherwise drown.
  [[nodiscard]] std::vector<std::string> CallsBesidesQueue() const;
};

// A scripted library as a base class, so that a rig deriving from it and then from FakeWindow has
// the library built before the window that calls it.
struct ScriptedBoard {
  ScriptedDeviceLibrary devices;
};

// "[0:c0 1:c1 2:c2]" for an array of ChannelValue.
std::string FormatChannelValues(const ChannelValue* values, std::uint32_t count);

}  // namespace test_support
