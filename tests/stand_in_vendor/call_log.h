// What the stand-in vendor libraries leave behind: the name of each call, one a line, appended to
// the file that BRELLIX_STANDIN_CALLS names (nothing when it is unset or empty). And, where
// BRELLIX_STANDIN_STACK_CHECK is 1, a check of the caller on every call: the stand-in's calls are
// __stdcall, as a vendor's are, and on 32-bit Windows each pops its own arguments as it returns. A
// caller that declares the call otherwise pops them again, or never, and its stack drifts by their
// size at every call; so a call made over and over from one place must find the caller's stack
// where it was the time before, or the process ends, saying so. Only a test's loop makes its calls
// from one place at one depth of the stack, so the check is on only where it asks for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

// The stand-in's own frame, or the address of its return address, sits right below what its
// caller pushed: it moves with the caller's stack. Used at the top of each of the stand-in's calls.
#if defined(_MSC_VER)
#include <intrin.h>
#define STAND_IN_CALLED(name) stand_in::Called(name, _ReturnAddress(), _AddressOfReturnAddress())
#else
#define STAND_IN_CALLED(name) \
  stand_in::Called(name, __builtin_return_address(0), __builtin_frame_address(0))
#endif

namespace stand_in {

inline void LogCall(const char* name) {
  const char* path = std::getenv("BRELLIX_STANDIN_CALLS");
  if (path == nullptr || *path == '\0') {
    return;
  }
  if (std::FILE* file = std::fopen(path, "a")) {
    std::fputs(name, file);
    std::fputc('\n', file);
    std::fclose(file);
  }
}

inline void CheckCallersStack(const char* name, const void* returnAddress, const void* frame) {
  const char* check = std::getenv("BRELLIX_STANDIN_STACK_CHECK");
  if (check == nullptr || std::strcmp(check, "1") != 0) {
    return;
  }
  // Where the stand-in's frame was at the first call from each place: a plain table, so that the
  // library exports no code of the standard library's containers.
  struct Place {
    const void* returnAddress;
    std::uintptr_t frame;
  };
  static Place places[64];
  static std::size_t placesSeen = 0;
  const auto here = reinterpret_cast<std::uintptr_t>(frame);
  std::size_t i = 0;
  while (i < placesSeen && places[i].returnAddress != returnAddress) {
    ++i;
  }
  if (i == placesSeen) {
    if (placesSeen < std::size(places)) {
      places[placesSeen++] = {returnAddress, here};
    }
  } else if (places[i].frame != here) {
    std::fprintf(stderr,
                 "stand-in: %s found its caller's stack %lld bytes from where it was at the call "
                 "before from the same place: the caller does not call it as __stdcall\n",
                 name, static_cast<long long>(here - places[i].frame));
    std::abort();
  }
}

inline void Called(const char* name, const void* returnAddress, const void* frame) {
  LogCall(name);
  CheckCallersStack(name, returnAddress, frame);
}

}  // namespace stand_in
