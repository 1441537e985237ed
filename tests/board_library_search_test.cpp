/*
 * Runs a table of PATH strings and starting folders through BoardLibraryFolders and compares each
 * returned list with the expected one. The test creates no folders, so the expected lists follow
 * from the text of the arguments alone. Both fixed folders are the same in every row; only PATH
 * and the current folder vary.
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

struct Case {
  const char* name;
  const wchar_t* path;
  const wchar_t* current;
  std::vector<std::wstring> expected;
};

// The program's own folder and the system folder always come first; of PATH only folders named in
// full, each once, and never the one the program was started from.
TEST(BoardLibraryFoldersTest, OwnFolderThenSystemThenFullPathFoldersButNotTheCurrentOne) {
  const std::wstring own = kProgram;
  const std::wstring system = kSystem;
  const Case cases[] = {
      {"empty PATH", L"", L"C:\\Users\\me", {own, system}},
      {"vendor folder on PATH",
       L"C:\\Vendor\\bin;D:\\tools",
       L"C:\\Users\\me",
       {own, system, L"C:\\Vendor\\bin", L"D:\\tools"}},
      {"the current folder on PATH, in another case and spelling",
       L"C:\\Vendor\\bin;c:/users/ME/Downloads\\;E:\\x",
       L"C:\\Users\\me\\Downloads",
       {own, system, L"C:\\Vendor\\bin", L"E:\\x"}},
      {"relative, drive-relative, rooted and empty entries",
       L".;bin;..\\lib;C:lib;\\tools;;C:\\Vendor",
       L"C:\\Users\\me",
       {own, system, L"C:\\Vendor"}},
      {"quoted, trailing separators, a share, a drive's root",
       L"\"C:\\Vendor Tools\\\";C:\\Vendor\\\\;\\\\server\\share\\dlls;D:\\",
       L"C:\\Users\\me",
       {own, system, L"C:\\Vendor Tools", L"C:\\Vendor", L"\\\\server\\share\\dlls", L"D:\\"}},
      {"system and own folders repeated on PATH",
       L"C:\\WINDOWS\\System32;C:\\Program Files\\Brellix Test\\;C:\\Vendor;c:\\vendor",
       L"C:\\Users\\me",
       {own, system, L"C:\\Vendor"}},
      {"started from its own folder, which stays first",
       L"C:\\Program Files\\Brellix Test",
       kProgram,
       {own, system}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Order and length both count, so a repeated or extra folder fails the row; later rows still
    // run.
    EXPECT_THAT(BoardLibraryFolders(kProgram, kSystem, c.path, c.current),
                ElementsAreArray(c.expected));
  }
}

}  // namespace
