// Where the program looks for the board's two libraries on Windows, in order: its own folder, the
// system folder, then each folder on PATH that is named in full, is not the current folder, and
// lies within one of the folders only an administrator may write to (the Windows folder, Program
// Files), where a vendor's setup installs. The current folder, and any other a user may write to,
// is never searched, so a library planted where the user happens to start the program, or in a
// folder of the user's own on PATH, is never loaded. Plain string work under Windows' rules for
// paths (case-blind, either slash), so that it is tested on every platform.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The folders to search, in order, each once, without a trailing separator (except a drive's root).
std::vector<std::wstring> BoardLibraryFolders(std::wstring_view programFolder,
                                              std::wstring_view systemFolder,
                                              std::wstring_view path,
                                              std::wstring_view currentFolder,
                                              const std::vector<std::wstring>& protectedFolders);
