// The calls this program makes into the two outside libraries it imports: the AIOUSB device
// library (board look-up, direct DAC writes, output range) and the Tervox wave engine (start,
// queue of output points, stop). Declared here once, with C linkage, under the libraries' own
// names; whichever files provide them (the vendor's, or our simulated board) are bound at load
// time.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define DEVICE_CALL __stdcall
#if defined(BRELLIX_BUILDING_AIOUSB)
#define AIOUSB_API __declspec(dllexport)
#else
#define AIOUSB_API __declspec(dllimport)
#endif
#if defined(BRELLIX_BUILDING_TERVOX)
#define TERVOX_API __declspec(dllexport)
#else
#define TERVOX_API __declspec(dllimport)
#endif
#else
#define DEVICE_CALL
#define AIOUSB_API __attribute__((visibility("default")))
#define TERVOX_API __attribute__((visibility("default")))
#endif

// One DAC channel setting; arrays of these are passed by address with their element count.
struct ChannelValue {
  std::uint16_t Channel;  // DAC channel number
  std::uint16_t Value;    // DAC code, 0 to 65535
};
static_assert(sizeof(ChannelValue) == 4, "ChannelValue is two 16-bit words");
static_assert(offsetof(ChannelValue, Channel) == 0, "Channel comes first");
static_assert(offsetof(ChannelValue, Value) == 2, "Value follows Channel");

// The pseudo-index meaning "the only board attached"; the only argument given to
// ResolveDeviceIndex.
inline constexpr std::uint32_t diOnly = 0xFFFFFFFDu;
// What ResolveDeviceIndex answers when no single board answers.
inline constexpr std::uint32_t kNoDeviceIndex = 0xFFFFFFFFu;
// Tervox result codes: success, and "the queue has no room now" from Tervox_QueueMulti.
inline constexpr std::uint32_t kTervoxOk = 0;
inline constexpr std::uint32_t kTervoxQueueFull = 21;

extern "C" {

// AIOUSB device library.
AIOUSB_API std::uint32_t DEVICE_CALL AIOUSB_ReloadDeviceLinks(void);
AIOUSB_API std::uint32_t DEVICE_CALL ResolveDeviceIndex(std::uint32_t pseudoIndex);
AIOUSB_API std::uint32_t DEVICE_CALL DACMultiDirect(std::uint32_t deviceIndex,
                                                    const ChannelValue* values,
                                                    std::uint32_t count);
AIOUSB_API std::uint32_t DEVICE_CALL DACSetBoardRange(std::uint32_t deviceIndex,
                                                      std::uint32_t rangeCode);

// Tervox wave engine.
TERVOX_API std::uint32_t DEVICE_CALL Tervox_Start(std::uint32_t deviceIndex, double pointPeriod,
                                                  std::int32_t queueDepth);
TERVOX_API std::uint32_t DEVICE_CALL Tervox_QueueMulti(std::uint32_t deviceIndex,
                                                       const ChannelValue* values,
                                                       std::uint32_t count);
TERVOX_API std::uint32_t DEVICE_CALL Tervox_Stop(std::uint32_t deviceIndex);

}  // extern "C"
