// The simulated AIOUSB device library: its four calls, answered by the process's one board, and
// the sign that tells the program a simulated board stands in.
#include "device_calls.h"
#include "process_board.h"

extern "C" {

AIOUSB_API const char* DEVICE_CALL Simboard_Describe(void) {
  return "Brellix simulated board: AIOUSB device library";
}

std::uint32_t DEVICE_CALL AIOUSB_ReloadDeviceLinks(void) {
  return simboard::process_board::AIOUSB_ReloadDeviceLinks();
}

std::uint32_t DEVICE_CALL ResolveDeviceIndex(std::uint32_t pseudoIndex) {
  return simboard::process_board::ResolveDeviceIndex(pseudoIndex);
}

std::uint32_t DEVICE_CALL DACMultiDirect(std::uint32_t deviceIndex, const ChannelValue* values,
                                         std::uint32_t count) {
  return simboard::process_board::DACMultiDirect(deviceIndex, values, count);
}

std::uint32_t DEVICE_CALL DACSetBoardRange(std::uint32_t deviceIndex, std::uint32_t rangeCode) {
  return simboard::process_board::DACSetBoardRange(deviceIndex, rangeCode);
}

}  // extern "C"
