// The calling thread's last operating-system error value, read and set portably. This and the
// library's export macros are the only platform-specific code of the project.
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

}  // namespace os_error
