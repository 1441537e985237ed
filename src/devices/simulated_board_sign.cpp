#include "simulated_board_sign.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

bool AnswersDescription(SimulatedBoardSignCall sign) {
  const char* description = sign();
  return description != nullptr && *description != '\0';
}

}  // namespace

#if defined(_WIN32)

bool ProvidedBySimulatedBoard(const void* address) {
  // The module stays loaded for as long as the program imports from it, so no reference is taken.
  HMODULE module = nullptr;
  if (GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCWSTR>(address), &module) == 0) {
    return false;
  }
  // GetProcAddress searches this module's own export table and nothing else.
  const FARPROC sign = GetProcAddress(module, kSimulatedBoardSign);
  return sign != nullptr && AnswersDescription(reinterpret_cast<SimulatedBoardSignCall>(
                                reinterpret_cast<void (*)()>(sign)));
}

#else

bool ProvidedBySimulatedBoard(const void* address) {
  Dl_info holder{};
  if (dladdr(address, &holder) == 0 || holder.dli_fname == nullptr) {
    return false;
  }
  // A handle to the library already loaded (none is loaded anew), to look the sign up in.
  void* const module = dlopen(holder.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (module == nullptr) {
    return false;
  }
  // dlsym searches the library's dependencies too; only ours export the sign, so a library that
  // finds it among them runs on ours all the same.
  void* const sign = dlsym(module, kSimulatedBoardSign);
  const bool ours =
      sign != nullptr && AnswersDescription(reinterpret_cast<SimulatedBoardSignCall>(sign));
  dlclose(module);
  return ours;
}

#endif
