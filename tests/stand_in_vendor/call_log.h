// What the stand-in vendor libraries leave behind: the name of each call, one a line, appended to
// the file that BRELLIX_STANDIN_CALLS names (nothing when it is unset or empty).
#pragma once

#include <cstdio>
#include <cstdlib>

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

}  // namespace stand_in
