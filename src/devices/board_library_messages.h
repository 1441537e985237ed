// What the program's box says when it cannot use one of the board's two libraries, for the person
// at the bench: which file, why, and what to do, in plain words. Where the library is of the other
// bitness than the program, the box says so, names the file and its bitness, and names the build of
// Brellix Test to install instead; the loader's own reason, where it is given, has its inserts
// filled in. Plain text work, tested on every platform; board_libraries_windows.cpp finds the
// facts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image_bitness.h"

// A file of a library's name, and its bitness.
struct FoundLibrary {
  std::wstring file;
  Bitness bitness;
};

// The library (AIOUSB.dll, `role` "the board's device library") is in none of `folders`.
// `otherSystemCopy` is the file of its name in the system folder of programs of the other bitness,
// where it is there and of that bitness: the vendor's libraries for the other build.
std::wstring NotFoundText(std::wstring_view library, std::wstring_view role,
                          const std::vector<std::wstring>& folders,
                          const std::optional<FoundLibrary>& otherSystemCopy, Bitness program);

// `file` could not be loaded, with the loader's `reason`: where the file is of the other bitness,
// that is the reason given.
std::wstring LoadFailureText(std::wstring_view file, std::optional<Bitness> fileBitness,
                             std::wstring_view reason, Bitness program);

// `file` was loaded but does not export `call` under its plain name.
std::wstring MissingCallText(std::wstring_view file, std::wstring_view call);

// The system's message `text` with each insert (%1 to %99) filled in with `file`, the one thing a
// loader's message names, and each "%%" made "%".
std::wstring FilledInserts(std::wstring_view text, std::wstring_view file);
