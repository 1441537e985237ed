// The one simulated board of the process, which the simulated AIOUSB and Tervox libraries share:
// the wave engine plays on the very channels that DACMultiDirect writes. Its seven calls are made
// here, each under one lock and with every exception answered as an error code, so that any number
// of threads may call the two libraries and nothing is ever thrown across their C interface.
#pragma once

#include <cstdint>

#include "device_calls.h"
#include "simboard_export.h"
#include "simulated_board.h"

namespace simboard {

// What a call answers when it could not be carried out: memory ran out, or anything else was
// thrown. Windows system error codes, as the board's own.
inline constexpr std::uint32_t kErrorNotEnoughMemory = 8;  // ERROR_NOT_ENOUGH_MEMORY
inline constexpr std::uint32_t kErrorInternal = 1359;      // ERROR_INTERNAL_ERROR

// The board is made at the first call, from the settings in the environment (malformed ones
// reported once on standard error), on the steady clock counted from this library's load, with its
// trace in the file SIMBOARD_TRACE names; a first call that fails (memory) leaves it to the next.
// Its trace is written out in full when the library unloads.
namespace process_board {

SIMBOARD_EXPORT std::uint32_t AIOUSB_ReloadDeviceLinks() noexcept;
// A look-up that could not be carried out answers kNoDeviceIndex, with the last error set to
// os_error::NoMemory() or os_error::Internal().
SIMBOARD_EXPORT std::uint32_t ResolveDeviceIndex(std::uint32_t pseudoIndex) noexcept;
SIMBOARD_EXPORT std::uint32_t DACMultiDirect(std::uint32_t deviceIndex, const ChannelValue* values,
                                             std::uint32_t count) noexcept;
SIMBOARD_EXPORT std::uint32_t DACSetBoardRange(std::uint32_t deviceIndex,
                                               std::uint32_t rangeCode) noexcept;
SIMBOARD_EXPORT std::uint32_t Tervox_Start(std::uint32_t deviceIndex, double pointPeriod,
                                           std::int32_t queueDepth) noexcept;
SIMBOARD_EXPORT std::uint32_t Tervox_QueueMulti(std::uint32_t deviceIndex,
                                                const ChannelValue* values,
                                                std::uint32_t count) noexcept;
SIMBOARD_EXPORT std::uint32_t Tervox_Stop(std::uint32_t deviceIndex) noexcept;

}  // namespace process_board

// The board itself, for a test or benchmark to read how the calls left it. Reading takes no lock:
// only while no other thread calls.
SIMBOARD_EXPORT SimulatedBoard& ProcessBoard();

}  // namespace simboard
