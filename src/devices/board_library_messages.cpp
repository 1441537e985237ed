/*
 * Builds the message for a library that is not found, does not load or lacks a call, from shared
 * pieces that word the bitness, what the running build can load and which package to install
 * instead. A known bitness that differs from the program's decides the message first; the general
 * advice or the loader's own reason is given only without such a mismatch. The functions work on
 * their arguments alone and keep no state between calls.
 */
#include "board_library_messages.h"

namespace {

std::wstring Bits(Bitness bitness) {
  return bitness == Bitness::k64 ? L"64-bit" : L"32-bit";
}

// Which build loads libraries of this bitness, and that the two may be installed side by side.
std::wstring OtherBuildAdvice(Bitness libraries) {
  // Follows the bitness of the library that was found, not that of the running program: for a
  // 64-bit library the package named ends in "-win64.msi".
  const std::wstring platform = libraries == Bitness::k64 ? L"win64" : L"win32";
  return L"\n\nFor the board's " + Bits(libraries) + L" libraries, install the " + Bits(libraries) +
         L" build of Brellix Test (brellix-test-" BRELLIX_VERSION_WIDE L"-" + platform +
         L".msi, or the .zip of that name); it may be installed beside this one.";
}

std::wstring CannotLoad(Bitness program) {
  return L"this is the " + Bits(program) + L" build of Brellix Test, which can load only " +
         Bits(program) + L" libraries.";
}

bool IsDigit(wchar_t c) {
  return c >= L'0' && c <= L'9';
}

}  // namespace

std::wstring NotFoundText(std::wstring_view library, std::wstring_view role,
                          const std::vector<std::wstring>& folders,
                          const std::optional<FoundLibrary>& otherSystemCopy, Bitness program) {
  std::wstring text = L"Brellix Test needs " + std::wstring(library) + L", " + std::wstring(role) +
                      L", and found it in none of these folders:";
  for (const auto& folder : folders) {
    text += L"\n    " + folder;
  }
  // A copy of the program's own bitness gives no ground for advising the other build, so it gets
  // the general advice below, as does no copy at all.
  if (otherSystemCopy && otherSystemCopy->bitness != program) {
    const std::wstring bits = Bits(otherSystemCopy->bitness);
    return text + L"\n\nThe system folder of " + bits + L" programs holds " +
           otherSystemCopy->file + L", a " + bits + L" library, but " + CannotLoad(program) +
           OtherBuildAdvice(otherSystemCopy->bitness);
  }
  return text +
         L"\n\nInstall the vendor's libraries for the board, or the simulated board that comes "
         L"with Brellix Test.";
}

std::wstring LoadFailureText(std::wstring_view file, std::optional<Bitness> fileBitness,
                             std::wstring_view reason, Bitness program) {
  // Where the bitness is unknown or matches, the loader's reason is passed on instead.
  if (fileBitness && *fileBitness != program) {
    return std::wstring(file) + L" is a " + Bits(*fileBitness) + L" library, but " +
           CannotLoad(program) + OtherBuildAdvice(*fileBitness);
  }
  return std::wstring(file) + L" could not be loaded: " + FilledInserts(reason, file);
}

std::wstring MissingCallText(std::wstring_view file, std::wstring_view call) {
  return std::wstring(file) + L" lacks the call " + std::wstring(call) +
         L", which Brellix Test needs.";
}

std::wstring FilledInserts(std::wstring_view text, std::wstring_view file) {
  std::wstring filled;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Tested before the inserts, and both signs are consumed, so "%%1" becomes "%1" and its digit
    // stays plain text.
    if (text[i] == L'%' && i + 1 < text.size() && text[i + 1] == L'%') {
      filled += L'%';
      ++i;
    } else if (text[i] == L'%' && i + 1 < text.size() && IsDigit(text[i + 1]) &&
               text[i + 1] != L'0') {
      filled += file;
      // Skips one or two digits, and the loop's own step passes the last: "%12" is replaced whole,
      // while "%123" leaves the 3 as text. "%0" and a "%" at the very end are copied as they
      // stand.
      i += (i + 2 < text.size() && IsDigit(text[i + 2])) ? 2U : 1U;
    } else {
      filled += text[i];
    }
  }
  return filled;
}
