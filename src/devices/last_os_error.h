// The calling thread's last operating-system error value, read and set portably. This, the look-up
// of the simulated board's sign and the libraries' export macros are the seam's only platform code.
#pragma once

#include <cstdint>

namespace os_error {

// errno on POSIX, GetLastError() on Windows.
std::uint32_t Last();
// Sets the value that Last() reads (errno, or SetLastError on Windows).
void SetLast(std::uint32_t value);
// The value a board look-up leaves when no board is attached (ENODEV, or
// ERROR_DEVICE_NOT_CONNECTED on Windows).
std::uint32_t NoDevice();
// The values a call leaves when memory ran out (ENOMEM, or ERROR_NOT_ENOUGH_MEMORY) and when it
// failed inside for any other reason (EIO, or ERROR_INTERNAL_ERROR).
std::uint32_t NoMemory();
std::uint32_t Internal();

}  // namespace os_error
