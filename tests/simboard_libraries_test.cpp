// The drop-in contract of the two simulated libraries: the built files, loaded by path as the
// program's loader would load the vendor's, export exactly their own calls and answer them from
// one board that both share.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device_calls.h"
#include "simulated_board.h"

namespace {

constexpr const char* kAiousbCalls[] = {"AIOUSB_ReloadDeviceLinks", "ResolveDeviceIndex",
                                        "DACMultiDirect", "DACSetBoardRange"};
constexpr const char* kTervoxCalls[] = {"Tervox_Start", "Tervox_QueueMulti", "Tervox_Stop"};

class LoadedLibrary {
 public:
  explicit LoadedLibrary(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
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
  [[nodiscard]] void* Find(const char* name) const { return dlsym(handle_, name); }
  // The function `name`, typed as the seam declares it.
  template <auto& Declared>
  [[nodiscard]] auto* Call(const char* name) const {
    return reinterpret_cast<decltype(&Declared)>(Find(name));
  }

 private:
  void* handle_;
};

class SimboardLibrariesTest : public testing::Test {
 protected:
  void SetUp() override {
    // Each test runs in a process of its own, so these settings reach a board made afresh.
    setenv("SIMBOARD_ABSENT", "0", 1);
    unsetenv("SIMBOARD_FAIL_START");
    unsetenv("SIMBOARD_FAIL_STOP");
    unsetenv("SIMBOARD_FAIL_QUEUE");
    unsetenv("SIMBOARD_TRACE");
  }

  LoadedLibrary aiousb{AIOUSB_LIBRARY};
  LoadedLibrary tervox{TERVOX_LIBRARY};
};

TEST_F(SimboardLibrariesTest, EachLibraryExportsItsOwnCallsOnly) {
  ASSERT_TRUE(aiousb.Loaded()) << dlerror();
  ASSERT_TRUE(tervox.Loaded()) << dlerror();
  for (const char* name : kAiousbCalls) {
    EXPECT_NE(aiousb.Find(name), nullptr) << name;
    EXPECT_EQ(tervox.Find(name), nullptr) << name;
  }
  for (const char* name : kTervoxCalls) {
    EXPECT_NE(tervox.Find(name), nullptr) << name;
    EXPECT_EQ(aiousb.Find(name), nullptr) << name;
  }
}

TEST_F(SimboardLibrariesTest, BothLibrariesAnswerFromOneBoard) {
  ASSERT_TRUE(aiousb.Loaded() && tervox.Loaded()) << dlerror();
  auto* reload = aiousb.Call<AIOUSB_ReloadDeviceLinks>("AIOUSB_ReloadDeviceLinks");
  auto* resolve = aiousb.Call<ResolveDeviceIndex>("ResolveDeviceIndex");
  auto* start = tervox.Call<Tervox_Start>("Tervox_Start");
  auto* queue = tervox.Call<Tervox_QueueMulti>("Tervox_QueueMulti");
  auto* stop = tervox.Call<Tervox_Stop>("Tervox_Stop");

  reload();
  EXPECT_EQ(resolve(diOnly), simboard::kBoardIndex);

  // Unplugged as AIOUSB sees it: the wave engine finds no board either.
  setenv("SIMBOARD_ABSENT", "1", 1);
  reload();
  errno = 0;
  EXPECT_EQ(resolve(diOnly), kNoDeviceIndex);
  EXPECT_EQ(errno, ENODEV);
  EXPECT_EQ(start(0, 2.5, 25), simboard::kErrorInvalidHandle);

  setenv("SIMBOARD_ABSENT", "0", 1);
  reload();
  ASSERT_EQ(resolve(diOnly), simboard::kBoardIndex);
  ASSERT_EQ(start(0, 2.5, 25), kTervoxOk);
  const ChannelValue point[3] = {{0, 49151}, {1, 49151}, {2, 49151}};
  EXPECT_EQ(queue(0, point, 3), kTervoxOk);
  EXPECT_EQ(stop(0), kTervoxOk);
  EXPECT_EQ(stop(0), simboard::kErrorNotRunning);
}

std::vector<std::string> EventsOf(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> events;
  for (std::string line; std::getline(file, line);) {
    events.push_back(line.substr(line.find(',') + 1));  // the time depends on the real clock
  }
  return events;
}

TEST_F(SimboardLibrariesTest, WritesTheTraceToTheFileNamedAndFlushesItAtStopAndAtTheEnd) {
  const std::string path = testing::TempDir() + "simboard_trace_" + std::to_string(getpid());
  std::remove(path.c_str());
  setenv("SIMBOARD_TRACE", path.c_str(), 1);
  ASSERT_TRUE(aiousb.Loaded() && tervox.Loaded()) << dlerror();
  auto* range = aiousb.Call<DACSetBoardRange>("DACSetBoardRange");
  auto* start = tervox.Call<Tervox_Start>("Tervox_Start");
  auto* queue = tervox.Call<Tervox_QueueMulti>("Tervox_QueueMulti");
  auto* stop = tervox.Call<Tervox_Stop>("Tervox_Stop");

  ASSERT_EQ(range(0, 1), 0U);
  EXPECT_TRUE(EventsOf(path).empty());         // buffered until a stop
  ASSERT_EQ(start(0, 10000.0, 4), kTervoxOk);  // one point in ten seconds: only the first plays
  const ChannelValue point[3] = {{0, 1}, {1, 2}, {2, 3}};
  ASSERT_EQ(queue(0, point, 3), kTervoxOk);
  ASSERT_EQ(queue(0, point, 3), kTervoxOk);
  ASSERT_EQ(stop(0), kTervoxOk);
  const std::vector<std::string> stopped = {"range,1,,", "start,10000000,4,", "topup,0,,",
                                            "point,1,2,3", "stop,,,"};
  EXPECT_EQ(EventsOf(path), stopped);

  // A process that ends without a stop still leaves every line behind.
  EXPECT_EXIT(
      {
        range(0, 2);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  std::vector<std::string> ended = stopped;
  ended.emplace_back("range,2,,");
  EXPECT_EQ(EventsOf(path), ended);
  std::remove(path.c_str());
}

}  // namespace
