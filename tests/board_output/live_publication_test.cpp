// A board's published ring within one process, on every system: the file made, listed, read and
// removed; the process's lock seen by another handle as another process's would be.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "live_folder.h"
#include "temporary_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(LivePublication, IsListedReadAndGoneOnceUnmade) {
  const test_support::TemporaryFolder temporary("live-publication");
  const fs::path& folder = temporary.Path();
  std::string problem;
  auto publication = live::Publication::Make(folder, 16, 1'700'000'000'000'000, problem);
  ASSERT_NE(publication, nullptr) << problem;

  const auto boards = live::RunningBoards(folder);
  ASSERT_EQ(boards.size(), 1u);
  EXPECT_EQ(boards[0].pid, live::ThisProcessId());
  EXPECT_EQ(boards[0].program, live::ThisProgramName());
  EXPECT_EQ(boards[0].startedUnixUs, 1'700'000'000'000'000);
  EXPECT_EQ(fs::file_size(boards[0].path), live::RingBytes(16));

  auto subscription = live::Subscription::Open(boards[0]);
  ASSERT_NE(subscription, nullptr);
  const board_output::Event event{2500, board_output::EventKind::Point, {1, 2, 3}};
  publication->Writer().Publish(event);
  const auto read = subscription->Reader().ReadNew();
  ASSERT_EQ(read.events.size(), 1u);
  EXPECT_EQ(read.events[0], event);
  EXPECT_FALSE(subscription->Ended());

  publication.reset();
  EXPECT_TRUE(subscription->Ended());
  EXPECT_TRUE(live::RunningBoards(folder).empty());
  // On Windows the name stays until the last reader lets go.
  subscription.reset();
  EXPECT_FALSE(fs::exists(boards[0].path));
}

}  // namespace
