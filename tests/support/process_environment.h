// The process's environment variables, which the simulated libraries read, set and cleared the
// same way on every platform.
#pragma once

#include <cstdlib>

namespace test_support {

inline void SetEnvironment(const char* name, const char* value) {
#if defined(_WIN32)
  _putenv_s(name, value);
#else
  setenv(name, value, 1);
#endif
}

inline void ClearEnvironment(const char* name) {
#if defined(_WIN32)
  _putenv_s(name, "");  // an empty value removes the variable
#else
  unsetenv(name);
#endif
}

}  // namespace test_support
