// The stand-in AIOUSB device library: one board at index 0 that takes every write.
#include "call_log.h"
#include "device_calls.h"

extern "C" {

std::uint32_t DEVICE_CALL AIOUSB_ReloadDeviceLinks(void) {
  STAND_IN_CALLED("AIOUSB_ReloadDeviceLinks");
  return 0;
}

std::uint32_t DEVICE_CALL ResolveDeviceIndex(std::uint32_t /*pseudoIndex*/) {
  STAND_IN_CALLED("ResolveDeviceIndex");
  return 0;
}

std::uint32_t DEVICE_CALL DACMultiDirect(std::uint32_t /*deviceIndex*/,
                                         const ChannelValue* /*values*/, std::uint32_t /*count*/) {
  STAND_IN_CALLED("DACMultiDirect");
  return 0;
}

std::uint32_t DEVICE_CALL DACSetBoardRange(std::uint32_t /*deviceIndex*/,
                                           std::uint32_t /*rangeCode*/) {
  STAND_IN_CALLED("DACSetBoardRange");
  return 0;
}

}  // extern "C"
