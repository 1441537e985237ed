/*
 * Checks which folders BoardLibraryFolders returns, and in what order, from plain strings for the
 * program folder, system folder, PATH, current folder and protected roots. No row depends on the
 * machine's real PATH or disk layout, so new rules can be tried by adding a row to the table.
 */
#include "board_library_search.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing::ElementsAreArray;

constexpr auto kProgram = L"C:\\Program Files\\Brellix Test";
constexpr auto kSystem = L"C:\\Windows\\system32";
// The folders only administrators may write to, as the system names them.
const std::vector<std::wstring> kAdministrators = {L"C:\\Windows", L"C:\\Program Files",
                                                   L"C:\\Program Files (x86)"};

struct Case {
  const char* name;
  const wchar_t* path;
  const wchar_t* current;
  // The full result in order, spelled as the caller or PATH spelled it, less quotes and trailing
  // separators.
  std::vector<std::wstring> expected;
  std::vector<std::wstring> protectedFolders = kAdministrators;
};

// The program's own folder and the system folder always come first; of PATH only folders named in
// full within a folder only administrators may write to, each once, and never the one the program
// was started from.
TEST(BoardLibraryFoldersTest, OwnFolderThenSystemThenAdministratorsPathFoldersButNotTheCurrentOne) {
  const std::wstring own = kProgram;
  const std::wstring system = kSystem;
  const std::wstring vendor = L"C:\\Program Files\\Vendor\\bin";
  const Case cases[] = {
      {"empty PATH", L"", L"C:\\Users\\me", {own, system}},
      {"vendor folders on PATH",
       L"C:\\Program Files\\Vendor\\bin;C:\\Program Files (x86)\\Vendor;C:\\Windows",
       L"C:\\Users\\me",
       {own, system, vendor, L"C:\\Program Files (x86)\\Vendor", L"C:\\Windows"}},
      {"folders a user may write to, and names that only begin like a protected one",
       L"C:\\Users\\me\\bin;D:\\tools;C:\\Vendor;C:\\Program Files Evil;C:\\WindowsApps;"
       L"\\\\server\\share\\dlls;D:\\;C:\\Program Files\\Vendor\\bin",
       L"C:\\Users\\me",
       {own, system, vendor}},
      {"the current folder on PATH, in another case and spelling",
       L"C:\\Program Files\\Vendor\\bin;c:/program files/VENDOR/x\\;C:\\Program Files\\y",
       L"C:\\Program Files\\Vendor\\x",
       {own, system, vendor, L"C:\\Program Files\\y"}},
      {"relative, drive-relative, rooted and empty entries",
       L".;bin;..\\lib;C:lib;\\tools;;\\Program Files\\Vendor\\bin;C:\\Program Files\\Vendor\\bin",
       L"C:\\Program Files",
       {own, system, vendor}},
      {"quoted, with trailing separators, and in another case",
       L"\"C:\\Program Files\\Vendor Tools\\\";c:\\program files\\vendor\\bin\\\\",
       L"C:\\Users\\me",
       {own, system, L"C:\\Program Files\\Vendor Tools", L"c:\\program files\\vendor\\bin"}},
      {"system and own folders repeated on PATH",
       L"C:\\WINDOWS\\System32;C:\\Program Files\\Brellix Test\\;C:\\Program Files\\Vendor\\bin;"
       L"c:\\program files\\vendor\\BIN",
       L"C:\\Users\\me",
       {own, system, vendor}},
      {"started from its own folder, which stays first",
       L"C:\\Program Files\\Brellix Test",
       kProgram,
       {own, system}},
      {"a protected root that ends in a separator, a drive's root, covers what lies under it",
       L"D:\\Vendor\\bin;D:\\;E:\\Vendor",
       L"C:\\Users\\me",
       {own, system, L"D:\\Vendor\\bin", L"D:\\"},
       {L"D:\\"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The matcher compares length and order too, so an extra folder or a swapped pair fails the
    // row.
    EXPECT_THAT(BoardLibraryFolders(kProgram, kSystem, c.path, c.current, c.protectedFolders),
                ElementsAreArray(c.expected));
  }
}

}  // namespace
