// A library that exports one of the vendor's calls and the simulated board's sign, whose sign
// describes nothing: the program must not take it for our board.
#include "device_calls.h"

extern "C" {

AIOUSB_API const char* DEVICE_CALL Simboard_Describe(void) {
  return "";
}

std::uint32_t DEVICE_CALL ResolveDeviceIndex(std::uint32_t /*pseudoIndex*/) {
  return 0;
}

}  // extern "C"
