// What the opening and the watch both say: one line on stderr, which names the display's
// variables as they are set. Private to display_connection.
#pragma once

#include <string>

// "NAME=value", or "NAME is not set" where it is unset or empty.
std::string VariableAsSet(const char* name);

// The line and its end, flushed at once: the process may end right after it.
void SayOnStderr(const std::string& line);
