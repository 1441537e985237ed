// A DeviceLibrary that forwards every call to another and now and then makes one of the calls whose
// results the program tests fail in its place, at random but from a seed, so that a run replays.
// It keeps every fault it injected, in order, so a test can match each to the log line it owes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "device_library.h"

namespace test_support {

class FaultInjectingDeviceLibrary final : public DeviceLibrary {
 public:
  // The calls that can be made to fail.
  enum class Call : std::uint8_t { ResolveDeviceIndex, TervoxStart, TervoxQueueMulti, TervoxStop };
  static constexpr std::size_t kCallCount = 4;

  // The chance, 0 to 1, that one call of each kind fails.
  struct Rates {
    double resolve = 0;
    double start = 0;
    double queue = 0;
    double stop = 0;
  };

  struct Fault {
    Call call = Call::ResolveDeviceIndex;
    // What the call answered, or for ResolveDeviceIndex the last error it left.
    std::uint32_t code = 0;
  };

  // How each call fails:
  // - ResolveDeviceIndex answers 0xFFFFFFFF and leaves a non-zero last error; the board is not
  // asked.
  // - Tervox_Start answers a non-zero code, at times 21, and the engine is not started.
  // - Tervox_QueueMulti answers a code other than 0 and 21, and the point is not offered.
  // - Tervox_Stop stops the engine and then answers a non-zero code, at times 21, as an engine that
  //   reports an error on the way out still ends its output.
  FaultInjectingDeviceLibrary(DeviceLibrary& inner, const Rates& rates, std::uint32_t seed);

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
  // The injected reason right after a failed look-up; otherwise the inner library's answer.
  std::uint32_t LastOsError() override;
  bool SimulatedBoardStandsIn() override { return inner_.SimulatedBoardStandsIn(); }

  [[nodiscard]] const std::vector<Fault>& Faults() const { return faults_; }

 private:
  // Whether this call fails. Calls of one kind fail independently with the kind's rate; the gap to
  // the next fault is drawn at once, so a call that passes costs a decrement and no draw.
  bool Fails(Call call);
  void DrawGap(Call call);
  // A non-zero error code: half of them small, half from the whole 32-bit range (top bit set in
  // half of those), and with `allow21` one in eight is 21.
  std::uint32_t DrawCode(bool allow21);
  std::uint32_t Inject(Call call, std::uint32_t code);

  DeviceLibrary& inner_;
  std::array<double, kCallCount> rates_;
  std::mt19937 random_;
  // Calls of each kind that pass before the next one fails.
  std::array<std::uint64_t, kCallCount> passesLeft_{};
  std::optional<std::uint32_t> lastError_;
  std::vector<Fault> faults_;
};

}  // namespace test_support
