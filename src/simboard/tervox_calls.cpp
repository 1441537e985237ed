// The simulated Tervox wave engine: its three calls, answered by the process's one board, and the
// sign that tells the program a simulated board stands in.
#include "device_calls.h"
#include "process_board.h"

extern "C" {

TERVOX_API const char* DEVICE_CALL Simboard_Describe(void) {
  return "Brellix simulated board: Tervox wave engine";
}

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
