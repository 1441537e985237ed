// The stand-in Tervox wave engine: starts and stops at once, and takes a few points at a time, so
// that a feeder offering points until the queue is full stops offering.
#include "call_log.h"
#include "device_calls.h"

namespace {

// Points taken since the queue last answered full.
std::uint32_t pointsTaken = 0;
constexpr std::uint32_t kPointsUntilFull = 6;

}  // namespace

extern "C" {

std::uint32_t DEVICE_CALL Tervox_Start(std::uint32_t /*deviceIndex*/, double /*pointPeriod*/,
                                       std::int32_t /*queueDepth*/) {
  STAND_IN_CALLED("Tervox_Start");
  pointsTaken = 0;
  return kTervoxOk;
}

std::uint32_t DEVICE_CALL Tervox_QueueMulti(std::uint32_t /*deviceIndex*/,
                                            const ChannelValue* /*values*/,
                                            std::uint32_t /*count*/) {
  STAND_IN_CALLED("Tervox_QueueMulti");
  if (pointsTaken == kPointsUntilFull) {
    pointsTaken = 0;
    return kTervoxQueueFull;
  }
  ++pointsTaken;
  return kTervoxOk;
}

std::uint32_t DEVICE_CALL Tervox_Stop(std::uint32_t /*deviceIndex*/) {
  STAND_IN_CALLED("Tervox_Stop");
  return kTervoxOk;
}

}  // extern "C"
