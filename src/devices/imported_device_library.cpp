#include "device_library.h"
#include "last_os_error.h"
#include "simulated_board_sign.h"

// The global functions are qualified with :: so that each member forwards to the imported call of
// the same name rather than to itself.
std::uint32_t ImportedDeviceLibrary::AIOUSB_ReloadDeviceLinks() {
  return ::AIOUSB_ReloadDeviceLinks();
}

std::uint32_t ImportedDeviceLibrary::ResolveDeviceIndex(std::uint32_t pseudoIndex) {
  return ::ResolveDeviceIndex(pseudoIndex);
}

std::uint32_t ImportedDeviceLibrary::DACMultiDirect(std::uint32_t deviceIndex,
                                                    const ChannelValue* values,
                                                    std::uint32_t count) {
  return ::DACMultiDirect(deviceIndex, values, count);
}

std::uint32_t ImportedDeviceLibrary::DACSetBoardRange(std::uint32_t deviceIndex,
                                                      std::uint32_t rangeCode) {
  return ::DACSetBoardRange(deviceIndex, rangeCode);
}

std::uint32_t ImportedDeviceLibrary::Tervox_Start(std::uint32_t deviceIndex, double pointPeriod,
                                                  std::int32_t queueDepth) {
  return ::Tervox_Start(deviceIndex, pointPeriod, queueDepth);
}

std::uint32_t ImportedDeviceLibrary::Tervox_QueueMulti(std::uint32_t deviceIndex,
                                                       const ChannelValue* values,
                                                       std::uint32_t count) {
  return ::Tervox_QueueMulti(deviceIndex, values, count);
}

std::uint32_t ImportedDeviceLibrary::Tervox_Stop(std::uint32_t deviceIndex) {
  return ::Tervox_Stop(deviceIndex);
}

std::uint32_t ImportedDeviceLibrary::LastOsError() {
  return os_error::Last();
}

// Either library counts: a vendor's device library with our wave engine beside it still plays to
// no board.
bool ImportedDeviceLibrary::SimulatedBoardStandsIn() {
  return ProvidedBySimulatedBoard(reinterpret_cast<const void*>(&::ResolveDeviceIndex)) ||
         ProvidedBySimulatedBoard(reinterpret_cast<const void*>(&::Tervox_Start));
}
