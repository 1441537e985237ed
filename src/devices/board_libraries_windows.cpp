#include <windows.h>
// After windows.h.
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
// delayimp.h builds on windows.h's types.
// clang-format off
#include <delayimp.h>
// clang-format on

#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "board_libraries.h"
#include "board_library_messages.h"
#include "board_library_search.h"
#include "image_bitness.h"

#if defined(__MINGW32__)
// The delay-load descriptors of the import libraries that dlltool made (src/devices/CMakeLists.txt
// names the files, and so these symbols). GNU ld leaves the image's delay-import directory empty,
// where __HrLoadAllImportsForDll would look them up by the library's name. Named by their symbols
// as they stand, which the 32-bit compiler would otherwise prefix with "_".
extern "C" const ImgDelayDescr aiousbDelayDescriptor __asm__(
    "__DELAY_IMPORT_DESCRIPTOR_AIOUSB_delay_a");
extern "C" const ImgDelayDescr tervoxDelayDescriptor __asm__(
    "__DELAY_IMPORT_DESCRIPTOR_Tervox_delay_a");
// The helper that every delay-loaded call goes through the first time (the C runtime's).
extern "C" FARPROC WINAPI __delayLoadHelper2(PCImgDelayDescr descriptor, FARPROC* call);
#endif

namespace {

struct BoardLibrary {
  const char* name;
  const wchar_t* wideName;
  const wchar_t* role;
#if defined(__MINGW32__)
  const ImgDelayDescr* descriptor;
#endif
  HMODULE module = nullptr;
};

std::array<BoardLibrary, 2> boardLibraries = {{
#if defined(__MINGW32__)
    {"AIOUSB.dll", L"AIOUSB.dll", L"the board's device library", &aiousbDelayDescriptor},
    {"Tervox.dll", L"Tervox.dll", L"the board's wave engine", &tervoxDelayDescriptor},
#else
    {"AIOUSB.dll", L"AIOUSB.dll", L"the board's device library"},
    {"Tervox.dll", L"Tervox.dll", L"the board's wave engine"},
#endif
}};

// The first call that a bound library turned out to lack.
std::wstring missingCall;

std::wstring Widened(const char* text) {
  return {text, text + std::char_traits<char>::length(text)};
}

// The folders that only an administrator may write to, as the system names them: the Windows
// folder and both Program Files.
std::vector<std::wstring> AdministratorsFolders() {
  std::vector<std::wstring> folders;
  for (const KNOWNFOLDERID& id :
       {FOLDERID_Windows, FOLDERID_ProgramFiles, FOLDERID_ProgramFilesX86}) {
    PWSTR folder = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &folder))) {
      folders.emplace_back(folder);
    }
    CoTaskMemFree(folder);
  }
  return folders;
}

// The answer of a call that fills a buffer of wide characters and returns the length it needed.
template <typename Fill>
std::wstring Filled(Fill fill) {
  std::wstring text(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = fill(text.data(), static_cast<DWORD>(text.size()));
    if (length < text.size()) {
      text.resize(length);
      return text;
    }
    text.resize(length + 1);
  }
}

std::wstring ModuleFile(HMODULE module) {
  return Filled([module](wchar_t* buffer, DWORD size) {
    const DWORD length = GetModuleFileNameW(module, buffer, size);
    // A truncated name fills the buffer exactly: ask for more room.
    return length == size ? size * 2 : length;
  });
}

std::wstring SystemErrorText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring result = L"error " + std::to_wstring(error);
  if (length != 0) {
    result = std::wstring(text, length);
    while (!result.empty() && (result.back() == L'\n' || result.back() == L'\r')) {
      result.pop_back();
    }
  }
  LocalFree(text);
  return result;
}

std::wstring InFolder(const std::wstring& folder, const wchar_t* name) {
  return folder + (folder.back() == L'\\' ? L"" : L"\\") + name;
}

bool IsFile(const std::wstring& file) {
  const DWORD attributes = GetFileAttributesW(file.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The library in the system folder of programs of the other bitness, where a vendor's setup for
// the other build puts it: SysWOW64 for the 64-bit build; for the 32-bit build on 64-bit Windows,
// System32, which a 32-bit program reaches as Sysnative (its System32 is SysWOW64), named as the
// user sees it.
std::optional<FoundLibrary> OtherSystemCopy(const BoardLibrary& library) {
  std::wstring folder;
  std::wstring shownFolder;
  if constexpr (kProgramBitness == Bitness::k64) {
    folder = Filled(GetSystemWow64DirectoryW);  // empty where Windows runs no 32-bit program
    shownFolder = folder;
  } else {
    BOOL wow64 = FALSE;
    if (IsWow64Process(GetCurrentProcess(), &wow64) == 0 || wow64 == FALSE) {
      return std::nullopt;  // 32-bit Windows: one system folder
    }
    folder = Filled(GetWindowsDirectoryW) + L"\\Sysnative";
    shownFolder = Filled(GetSystemDirectoryW);
  }
  if (folder.empty() || shownFolder.empty()) {
    return std::nullopt;
  }
  if (const auto bitness = FileBitness(InFolder(folder, library.wideName))) {
    return FoundLibrary{InFolder(shownFolder, library.wideName), *bitness};
  }
  return std::nullopt;
}

std::wstring Load(BoardLibrary& library, const std::vector<std::wstring>& folders) {
  for (const auto& folder : folders) {
    const std::wstring file = InFolder(folder, library.wideName);
    if (!IsFile(file)) {
      continue;
    }
    // What the library itself imports is looked for in its own folder, then as for the program.
    library.module = LoadLibraryExW(
        file.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (library.module == nullptr) {
      const std::wstring reason = SystemErrorText(GetLastError());
      return LoadFailureText(file, FileBitness(file), reason, kProgramBitness);
    }
    return {};
  }
  return NotFoundText(library.wideName, library.role, folders, OtherSystemCopy(library),
                      kProgramBitness);
}

// The delay-load helper asks here before it loads a library by name: the ones loaded above.
FARPROC WINAPI BeforeLoading(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary) {
    return nullptr;
  }
  for (const auto& library : boardLibraries) {
    if (lstrcmpiA(info->szDll, library.name) == 0) {
      return reinterpret_cast<FARPROC>(library.module);
    }
  }
  return nullptr;
}

[[noreturn]] void MissingCallCalled() {
  std::abort();
}

// A call the library lacks is noted, and bound to a function that is never reached: the program
// ends on the note before any call into the library.
FARPROC WINAPI OnFailure(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliFailGetProc) {
    return nullptr;
  }
  if (missingCall.empty()) {
    missingCall = info->dlp.fImportByName ? Widened(info->dlp.szProcName)
                                          : L"#" + std::to_wstring(info->dlp.dwOrdinal);
  }
  return reinterpret_cast<FARPROC>(&MissingCallCalled);
}

// Binds every call the program imports from the library, each through the delay-load helper.
void BindAllCalls(const BoardLibrary& library) {
#if defined(__MINGW32__)
  const auto* image = reinterpret_cast<const char*>(GetModuleHandleW(nullptr));
  auto* calls = reinterpret_cast<FARPROC*>(const_cast<char*>(image + library.descriptor->rvaIAT));
  for (; *calls != nullptr; ++calls) {
    __delayLoadHelper2(library.descriptor, calls);
  }
#else
  __HrLoadAllImportsForDll(library.name);
#endif
}

}  // namespace

std::wstring BindBoardLibraries() {
  // Every DLL loaded by name from here on, by Qt or by the delay-load helper, comes from the
  // program's folder or the system folder: never the current folder or PATH.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  __pfnDliNotifyHook2 = BeforeLoading;
  __pfnDliFailureHook2 = OnFailure;

  const std::wstring program = ModuleFile(nullptr);
  const std::wstring path = Filled(
      [](wchar_t* buffer, DWORD size) { return GetEnvironmentVariableW(L"PATH", buffer, size); });
  const auto folders = BoardLibraryFolders(
      program.substr(0, program.find_last_of(L'\\')), Filled(GetSystemDirectoryW), path,
      Filled([](wchar_t* buffer, DWORD size) { return GetCurrentDirectoryW(size, buffer); }),
      AdministratorsFolders());
  for (auto& library : boardLibraries) {
    if (auto failure = Load(library, folders); !failure.empty()) {
      return failure;
    }
    missingCall.clear();
    BindAllCalls(library);
    if (!missingCall.empty()) {
      return MissingCallText(ModuleFile(library.module), missingCall);
    }
  }
  return {};
}
