/*
 * Builds the search list by passing each candidate through one lambda, add, which normalises it,
 * applies the tests for its source and drops repeats, so that the order of the calls to add is the
 * order of the search. Normalising has to come first, because the comparisons ignore case but not
 * the kind of slash or a trailing separator. The protected roots are prepared before any candidate
 * is added, since entries from PATH are measured against them.
 */
#include "board_library_search.h"

#include <algorithm>
#include <cwctype>

namespace {

bool IsSeparator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

bool IsAsciiLetter(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

// A drive's folder (C:\...) or a share's (\\server\share...). "C:folder" and "\folder" depend on
// the current drive's folder, and "folder" or "." on the current folder: none of them is in full.
bool IsFull(std::wstring_view folder) {
  if (folder.size() >= 3 && IsAsciiLetter(folder[0]) && folder[1] == L':' &&
      IsSeparator(folder[2])) {
    return true;
  }
  return folder.size() >= 3 && IsSeparator(folder[0]) && IsSeparator(folder[1]) &&
         !IsSeparator(folder[2]);
}

// Backslashes only, no quotes around it, no trailing separator unless it is a drive's root.
std::wstring Normalised(std::wstring_view folder) {
  // The length test keeps a lone quotation mark from counting as both the opening and the closing
  // one.
  if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') {
    folder = folder.substr(1, folder.size() - 2);
  }
  std::wstring result(folder);
  std::replace(result.begin(), result.end(), L'/', L'\\');
  // Stopping at three characters keeps "C:\" whole, since "C:" means the current folder of that
  // drive; "C:\Tools\" becomes "C:\Tools".
  while (result.size() > 3 && result.back() == L'\\') {
    result.pop_back();
  }
  return result;
}

// Both ends are given to std::equal, so names of different lengths differ even where one begins
// with the other.
bool SameFolder(std::wstring_view a, std::wstring_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
    return std::towlower(static_cast<std::wint_t>(x)) == std::towlower(static_cast<std::wint_t>(y));
  });
}

// `folder` is `root` or lies within it.
bool Within(std::wstring_view folder, std::wstring_view root) {
  if (root.empty() || folder.size() < root.size() ||
      !SameFolder(folder.substr(0, root.size()), root)) {
    return false;
  }
  // An equal beginning is not enough: "C:\Windows2" begins with "C:\Windows", but a '2' follows
  // where a separator must. A root such as "D:\" already ends in its separator. The size test
  // comes first so that the index below stays in range.
  return folder.size() == root.size() || IsSeparator(root.back()) ||
         IsSeparator(folder[root.size()]);
}

}  // namespace

std::vector<std::wstring> BoardLibraryFolders(std::wstring_view programFolder,
                                              std::wstring_view systemFolder,
                                              std::wstring_view path,
                                              std::wstring_view currentFolder,
                                              const std::vector<std::wstring>& protectedFolders) {
  const std::wstring current = Normalised(currentFolder);
  std::vector<std::wstring> roots;
  for (const std::wstring& root : protectedFolders) {
    // A root that is not in full is left out; if none remains, no entry from PATH is accepted.
    if (const std::wstring folder = Normalised(root); IsFull(folder)) {
      roots.push_back(folder);
    }
  }
  const auto isProtected = [&](std::wstring_view folder) {
    return std::any_of(roots.begin(), roots.end(),
                       [&](const std::wstring& root) { return Within(folder, root); });
  };
  std::vector<std::wstring> folders;
  const auto add = [&](std::wstring_view candidate, bool fromPath) {
    const std::wstring folder = Normalised(candidate);
    // The current-folder and protected-root tests apply to PATH alone, so the program's folder
    // stays in the list even when it is also the current one.
    if (!IsFull(folder) || (fromPath && (SameFolder(folder, current) || !isProtected(folder)))) {
      return;
    }
    const bool known = std::any_of(folders.begin(), folders.end(), [&](const std::wstring& seen) {
      return SameFolder(seen, folder);
    });
    if (!known) {
      folders.push_back(folder);
    }
  };
  add(programFolder, false);
  add(systemFolder, false);
  while (!path.empty()) {
    // The last entry has no semicolon, so find gives npos and the minimum takes what is left; the
    // second minimum keeps the step past the semicolon within the text. An empty entry, as between
    // two semicolons, is refused by add as not in full.
    const auto end = std::min(path.find(L';'), path.size());
    add(path.substr(0, end), true);
    path.remove_prefix(std::min(end + 1, path.size()));
  }
  return folders;
}
