/*
 * Two sets of definitions, one picked at compile time, give callers plain 32-bit codes whose
 * numbers differ between Windows and POSIX.
 */
#include "last_os_error.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#endif

namespace os_error {

#if defined(_WIN32)
std::uint32_t Last() {
  return static_cast<std::uint32_t>(GetLastError());
}
void SetLast(std::uint32_t value) {
  SetLastError(static_cast<DWORD>(value));
}
std::uint32_t NoDevice() {
  return ERROR_DEVICE_NOT_CONNECTED;
}
std::uint32_t NoMemory() {
  return ERROR_NOT_ENOUGH_MEMORY;
}
std::uint32_t Internal() {
  return ERROR_INTERNAL_ERROR;
}
#else
std::uint32_t Last() {
  return static_cast<std::uint32_t>(errno);
}
void SetLast(std::uint32_t value) {
  // errno is an int, so this cast undoes the one in Last() and a saved value is restored
  // unchanged.
  errno = static_cast<int>(value);
}
std::uint32_t NoDevice() {
  return ENODEV;
}
std::uint32_t NoMemory() {
  return ENOMEM;
}
std::uint32_t Internal() {
  return EIO;
}
#endif

}  // namespace os_error
