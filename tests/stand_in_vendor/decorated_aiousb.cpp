// A device library that exports the four calls only under the names a 32-bit compiler gives
// __stdcall functions, as a 32-bit DLL built without a .def of the plain names or --kill-at does
// (decorated_aiousb.def names them): not the plain names a vendor's DLL exports, which the program
// imports. The program must refuse it at start, naming the first call it lacks.
#include <cstdint>

extern "C" {

std::uint32_t Reload(void) {
  return 0;
}

std::uint32_t Resolve(std::uint32_t /*pseudoIndex*/) {
  return 0;
}

std::uint32_t MultiDirect(std::uint32_t /*deviceIndex*/, const void* /*values*/,
                          std::uint32_t /*count*/) {
  return 0;
}

std::uint32_t SetBoardRange(std::uint32_t /*deviceIndex*/, std::uint32_t /*rangeCode*/) {
  return 0;
}

}  // extern "C"
