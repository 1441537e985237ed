/*
 * Turns environment variables into message text and writes finished lines to stderr.
 */
#include "stderr_line.h"

#include <cstdio>
#include <cstdlib>

std::string VariableAsSet(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') {
    return std::string(name) + " is not set";
  }
  return std::string(name) + '=' + value;
}

void SayOnStderr(const std::string& line) {
  // Text and newline go out in one call.
  std::fputs((line + '\n').c_str(), stderr);
  std::fflush(stderr);
}
