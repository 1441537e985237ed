// The simulated Tervox wave engine: its three calls, answered by the process's one board.
#include "device_calls.h"
#include "process_board.h"

extern "C" {

std::uint32_t DEVICE_CALL Tervox_Start(std::uint32_t deviceIndex, double pointPeriod,
                                       std::int32_t queueDepth) {
  return simboard::process_board::Tervox_Start(deviceIndex, pointPeriod, queueDepth);
}

std::uint32_t DEVICE_CALL Tervox_QueueMulti(std::uint32_t deviceIndex, const ChannelValue* values,
                                            std::uint32_t count) {
  return simboard::process_board::Tervox_QueueMulti(deviceIndex, values, count);
}

std::uint32_t DEVICE_CALL Tervox_Stop(std::uint32_t deviceIndex) {
  return simboard::process_board::Tervox_Stop(deviceIndex);
}

}  // extern "C"
