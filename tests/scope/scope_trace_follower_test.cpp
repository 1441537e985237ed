// Following a trace file while a writer appends to it, truncates it and replaces it, as the
// simulated board and a user's shell do. The writer is a thread with a file handle of its own;
// the follower opens the file afresh at every poll, exactly as it does for another process.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "pulse_trace.h"
#include "temporary_folder.h"
#include "trace_follower.h"

namespace {

namespace fs = std::filesystem;
using test_support::PulseTrainTrace;
using namespace std::chrono_literals;

constexpr auto kDeadline = 10s;

class ScopeTraceFollower : public ::testing::Test {
 protected:
  void SetUp() override { path_ = folder_.Path() / "board.trace"; }

  // Polls until `done` holds or the deadline passes, as the window's timer does.
  template <typename Done>
  bool PollUntil(scope::TraceFollower& follower, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) {
        return false;
      }
      restarted_ = follower.Poll(reader_).restarted || restarted_;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  static void Write(const fs::path& path, const std::string& text, std::ios::openmode mode) {
    std::ofstream file(path, std::ios::binary | mode);
    file << text;
  }

  test_support::TemporaryFolder folder_{"scope-follower"};
  fs::path path_;
  scope::TraceStore store_;
  scope::TraceReader reader_{store_};
  bool restarted_ = false;
};

TEST_F(ScopeTraceFollower, WaitsForTheFileThenFollowsAppendsTruncationAndReplacement) {
  scope::TraceFollower follower(path_);
  EXPECT_EQ(follower.Poll(reader_).bytes, 0u);
  EXPECT_EQ(follower.GetState(), scope::TraceFollower::State::Waiting);

  // Appended in pieces that cut lines anywhere, flushed as the board flushes its blocks.
  const std::string train = PulseTrainTrace(3000);
  std::thread writer([&] {
    std::ofstream file(path_, std::ios::binary);
    for (std::size_t at = 0; at < train.size(); at += 997) {
      file << train.substr(at, 997);
      file.flush();
      std::this_thread::sleep_for(100us);
    }
  });
  const bool followed = PollUntil(follower, [&] { return store_.PointsPlayed() == 3000; });
  writer.join();
  ASSERT_TRUE(followed) << store_.PointsPlayed() << " points read";
  EXPECT_EQ(follower.GetState(), scope::TraceFollower::State::Following);
  EXPECT_EQ(reader_.BadLines(), 0u);
  EXPECT_FALSE(restarted_);

  // Truncated and written again, shorter: read from its start.
  Write(path_, "5,direct,1,2,3\n", std::ios::trunc);
  ASSERT_TRUE(PollUntil(follower, [&] { return store_.Events() == 1; }));
  EXPECT_TRUE(restarted_);
  EXPECT_EQ(store_.PointsPlayed(), 0u);
  EXPECT_EQ(store_.EndUs(), 5);

  // Replaced by a longer file (written beside it, then renamed over it): read from its start.
  restarted_ = false;
  Write(folder_.Path() / "new.trace", PulseTrainTrace(10, 7000), std::ios::trunc);
  fs::rename(folder_.Path() / "new.trace", path_);
  ASSERT_TRUE(PollUntil(follower, [&] { return store_.PointsPlayed() == 10; }));
  EXPECT_TRUE(restarted_);
  EXPECT_EQ(store_.BeginUs(), 7000);

  // Gone: what was read stays until a file appears again.
  fs::remove(path_);
  follower.Poll(reader_);
  EXPECT_EQ(follower.GetState(), scope::TraceFollower::State::Waiting);
  EXPECT_EQ(store_.PointsPlayed(), 10u);
}

TEST_F(ScopeTraceFollower, ReadsAHugeFileOverSeveralPolls) {
  Write(path_, PulseTrainTrace(5000), std::ios::trunc);
  scope::TraceFollower follower(path_, 4096);
  int polls = 0;
  while (follower.Poll(reader_).behind) {
    ++polls;
  }
  EXPECT_GT(polls, 10);
  EXPECT_EQ(store_.PointsPlayed(), 5000u);
  EXPECT_EQ(follower.Offset(), fs::file_size(path_));
}

}  // namespace
