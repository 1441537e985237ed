// The drop-in contract of the two simulated libraries: the built files, loaded by full path as the
// program's loader would load the vendor's, export exactly their own calls and answer them from
// one board that both share.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "device_calls.h"
#include "last_os_error.h"
#include "process_environment.h"
#include "simulated_board.h"
#include "simulated_board_sign.h"

namespace {

constexpr const char* kAiousbCalls[] = {"AIOUSB_ReloadDeviceLinks", "ResolveDeviceIndex",
                                        "DACMultiDirect", "DACSetBoardRange"};
constexpr const char* kTervoxCalls[] = {"Tervox_Start", "Tervox_QueueMulti", "Tervox_Stop"};

#if defined(_WIN32)
// The folder of this test program, where the build puts the libraries as it puts them beside the
// tool, with its trailing separator.
std::wstring ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);  // truncated: try a longer buffer
  }
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// The library and what it needs are looked for in its own folder and in System32 only: never in
// the current directory, nor on PATH.
class LoadedLibrary {
 public:
  explicit LoadedLibrary(const wchar_t* fileName)
      : handle_(LoadLibraryExW((ProgramFolder() + fileName).c_str(), nullptr,
                               LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32)),
        error_(handle_ == nullptr ? GetLastError() : 0) {}
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;
  LoadedLibrary(LoadedLibrary&&) = delete;
  LoadedLibrary& operator=(LoadedLibrary&&) = delete;
  ~LoadedLibrary() {
    if (handle_ != nullptr) {
      FreeLibrary(handle_);
    }
  }

  [[nodiscard]] bool Loaded() const { return handle_ != nullptr; }
  [[nodiscard]] std::string Error() const {
    return "LoadLibraryExW error " + std::to_string(error_);
  }
  [[nodiscard]] bool Has(const char* name) const {
    return GetProcAddress(handle_, name) != nullptr;
  }
  // The function `name`, typed as the seam declares it. FARPROC goes through the generic function
  // pointer type, which converts to any other without a warning.
  template <auto& Declared>
  [[nodiscard]] auto* Call(const char* name) const {
    return reinterpret_cast<decltype(&Declared)>(
        reinterpret_cast<void (*)()>(GetProcAddress(handle_, name)));
  }

 private:
  HMODULE handle_;
  DWORD error_;
};

const wchar_t* const kAiousbLibrary = L"AIOUSB.dll";
const wchar_t* const kTervoxLibrary = L"Tervox.dll";
const wchar_t* const kSignWithoutDescriptionLibrary = L"" SIGN_WITHOUT_DESCRIPTION_LIBRARY;
#else
class LoadedLibrary {
 public:
  explicit LoadedLibrary(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) {
      error_ = dlerror();
    }
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;
  LoadedLibrary(LoadedLibrary&&) = delete;
  LoadedLibrary& operator=(LoadedLibrary&&) = delete;
  ~LoadedLibrary() {
    if (handle_ != nullptr) {
      dlclose(handle_);
    }
  }

  [[nodiscard]] bool Loaded() const { return handle_ != nullptr; }
  [[nodiscard]] const std::string& Error() const { return error_; }
  [[nodiscard]] bool Has(const char* name) const { return dlsym(handle_, name) != nullptr; }
  // The function `name`, typed as the seam declares it.
  template <auto& Declared>
  [[nodiscard]] auto* Call(const char* name) const {
    return reinterpret_cast<decltype(&Declared)>(dlsym(handle_, name));
  }

 private:
  void* handle_;
  std::string error_;
};

const char* const kAiousbLibrary = AIOUSB_LIBRARY;
const char* const kTervoxLibrary = TERVOX_LIBRARY;
const char* const kSignWithoutDescriptionLibrary = SIGN_WITHOUT_DESCRIPTION_LIBRARY;
#endif

class SimboardLibrariesTest : public testing::Test {
 protected:
  void SetUp() override {
    // Each test runs in a process of its own, so these settings reach a board made afresh.
    test_support::SetEnvironment("SIMBOARD_ABSENT", "0");
    test_support::ClearEnvironment("SIMBOARD_FAIL_START");
    test_support::ClearEnvironment("SIMBOARD_FAIL_STOP");
    test_support::ClearEnvironment("SIMBOARD_FAIL_QUEUE");
    test_support::ClearEnvironment("SIMBOARD_TRACE");
    ASSERT_TRUE(aiousb.Loaded()) << aiousb.Error();
    ASSERT_TRUE(tervox.Loaded()) << tervox.Error();
  }

  LoadedLibrary aiousb{kAiousbLibrary};
  LoadedLibrary tervox{kTervoxLibrary};
};

TEST_F(SimboardLibrariesTest, EachLibraryExportsItsOwnCallsOnly) {
  for (const char* name : kAiousbCalls) {
    EXPECT_TRUE(aiousb.Has(name)) << name;
    EXPECT_FALSE(tervox.Has(name)) << name;
  }
  for (const char* name : kTervoxCalls) {
    EXPECT_TRUE(tervox.Has(name)) << name;
    EXPECT_FALSE(aiousb.Has(name)) << name;
  }
}

TEST_F(SimboardLibrariesTest, BothLibrariesAnswerFromOneBoard) {
  auto* reload = aiousb.Call<AIOUSB_ReloadDeviceLinks>("AIOUSB_ReloadDeviceLinks");
  auto* resolve = aiousb.Call<ResolveDeviceIndex>("ResolveDeviceIndex");
  auto* start = tervox.Call<Tervox_Start>("Tervox_Start");
  auto* queue = tervox.Call<Tervox_QueueMulti>("Tervox_QueueMulti");
  auto* stop = tervox.Call<Tervox_Stop>("Tervox_Stop");

  reload();
  EXPECT_EQ(resolve(diOnly), simboard::kBoardIndex);

  // Unplugged as AIOUSB sees it: the wave engine finds no board either.
  test_support::SetEnvironment("SIMBOARD_ABSENT", "1");
  reload();
  os_error::SetLast(0);
  EXPECT_EQ(resolve(diOnly), kNoDeviceIndex);
  EXPECT_EQ(os_error::Last(), os_error::NoDevice());
  EXPECT_EQ(start(0, 2.5, 25), simboard::kErrorInvalidHandle);

  test_support::SetEnvironment("SIMBOARD_ABSENT", "0");
  reload();
  ASSERT_EQ(resolve(diOnly), simboard::kBoardIndex);
  ASSERT_EQ(start(0, 2.5, 25), kTervoxOk);
  const ChannelValue point[3] = {{0, 49151}, {1, 49151}, {2, 49151}};
  EXPECT_EQ(queue(0, point, 3), kTervoxOk);
  EXPECT_EQ(stop(0), kTervoxOk);
  EXPECT_EQ(stop(0), simboard::kErrorNotRunning);
}

// Code of the test program itself, which exports no sign.
void CodeOfTheProgram() {}

TEST_F(SimboardLibrariesTest, EachLibraryBearsTheSignOfTheSimulatedBoard) {
  const auto addressOf = [](auto* call) { return reinterpret_cast<const void*>(call); };
  EXPECT_TRUE(aiousb.Has(kSimulatedBoardSign));
  EXPECT_TRUE(tervox.Has(kSimulatedBoardSign));
  EXPECT_TRUE(
      ProvidedBySimulatedBoard(addressOf(aiousb.Call<ResolveDeviceIndex>("ResolveDeviceIndex"))));
  EXPECT_TRUE(ProvidedBySimulatedBoard(addressOf(tervox.Call<Tervox_Start>("Tervox_Start"))));

  // The sign's name with an empty description is no sign.
  const LoadedLibrary signWithoutDescription(kSignWithoutDescriptionLibrary);
  ASSERT_TRUE(signWithoutDescription.Loaded()) << signWithoutDescription.Error();
  ASSERT_TRUE(signWithoutDescription.Has(kSimulatedBoardSign));
  EXPECT_FALSE(ProvidedBySimulatedBoard(
      addressOf(signWithoutDescription.Call<ResolveDeviceIndex>("ResolveDeviceIndex"))));
  EXPECT_FALSE(ProvidedBySimulatedBoard(addressOf(&CodeOfTheProgram)));
  EXPECT_FALSE(ProvidedBySimulatedBoard(addressOf(&std::fopen)));
  EXPECT_FALSE(ProvidedBySimulatedBoard(nullptr));
}

// A file of this build's own, so that builds running side by side never share one. A death test
// run as a new process of its own (as on Windows) finds the same name.
std::string TracePath(const char* name) {
  return std::string(TRACE_DIRECTORY) + "/" + name;
}

std::vector<std::string> EventsOf(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> events;
  for (std::string line; std::getline(file, line);) {
    events.push_back(line.substr(line.find(',') + 1));  // the time depends on the real clock
  }
  return events;
}

TEST_F(SimboardLibrariesTest, AppendsTheTraceToTheFileNamedAndHandsOnEachLineThatEndsActivity) {
  const std::string path = TracePath("simboard_trace_appended");
  {
    std::ofstream earlier(path, std::ios::trunc);
    earlier << "1,stop,,,\n";  // an earlier run's: kept
  }
  test_support::SetEnvironment("SIMBOARD_TRACE", path.c_str());
  auto* range = aiousb.Call<DACSetBoardRange>("DACSetBoardRange");
  auto* start = tervox.Call<Tervox_Start>("Tervox_Start");
  auto* queue = tervox.Call<Tervox_QueueMulti>("Tervox_QueueMulti");
  auto* stop = tervox.Call<Tervox_Stop>("Tervox_Stop");

  ASSERT_EQ(range(0, 1), 0U);
  EXPECT_EQ(EventsOf(path), (std::vector<std::string>{"stop,,,", "range,1,,"}));
  ASSERT_EQ(start(0, 10000.0, 4), kTervoxOk);  // one point in ten seconds: only the first plays
  const ChannelValue point[3] = {{0, 1}, {1, 2}, {2, 3}};
  ASSERT_EQ(queue(0, point, 3), kTervoxOk);
  ASSERT_EQ(queue(0, point, 3), kTervoxOk);
  ASSERT_EQ(stop(0), kTervoxOk);
  EXPECT_EQ(EventsOf(path), (std::vector<std::string>{"stop,,,", "range,1,,", "start,10000000,4,",
                                                      "topup,0,,", "point,1,2,3", "stop,,,"}));
  std::remove(path.c_str());
}

// Traces a range, a start and a point played, and ends the process without a stop.
[[noreturn]] void TraceAndEndWithoutStop(const LoadedLibrary& aiousb, const LoadedLibrary& tervox,
                                         const std::string& path) {
  test_support::SetEnvironment("SIMBOARD_TRACE", path.c_str());
  auto* range = aiousb.Call<DACSetBoardRange>("DACSetBoardRange");
  auto* start = tervox.Call<Tervox_Start>("Tervox_Start");
  auto* queue = tervox.Call<Tervox_QueueMulti>("Tervox_QueueMulti");
  const ChannelValue point[3] = {{0, 1}, {1, 2}, {2, 3}};
  range(0, 1);
  start(0, 10000.0, 4);
  queue(0, point, 3);
  queue(0, point, 3);  // plays the first point, due when it was queued
  range(0, 2);
  std::exit(0);
}

TEST_F(SimboardLibrariesTest, AProcessThatEndsWithoutAStopStillLeavesEveryLineBehind) {
  const std::string path = TracePath("simboard_trace_at_exit");
  std::remove(path.c_str());
  // The board is made and used in the ending process alone, wherever the test itself runs.
  EXPECT_EXIT(TraceAndEndWithoutStop(aiousb, tervox, path), testing::ExitedWithCode(0), "");
  EXPECT_EQ(EventsOf(path), (std::vector<std::string>{"range,1,,", "start,10000000,4,", "topup,0,,",
                                                      "point,1,2,3", "range,2,,"}));
  std::remove(path.c_str());
}

}  // namespace
