// The board folder and its files with real processes: a board is a child process that publishes,
// and ends cleanly or is killed outright.
#include "live_boards.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "live_folder.h"
#include "temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::TemporaryFolder;

// A board in a child process, in a ring of 64 events: it publishes a start and `points` points,
// then waits to be told to end; told with a closed pipe it ends cleanly, with SIGKILL it leaves its
// file behind.
class ChildBoard {
 public:
  ChildBoard(const fs::path& folder, int points) {
    int toChild[2];
    int fromChild[2];
    EXPECT_EQ(::pipe(toChild), 0);
    EXPECT_EQ(::pipe(fromChild), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(toChild[1]);
      ::close(fromChild[0]);
      std::string problem;
      auto publication = live::Publication::Make(folder, 64, NowUs(), problem);
      if (publication) {
        publication->Writer().Publish({0, board_output::EventKind::Start, {2500, 25, 0}});
      }
      for (int n = 0; publication && n < points; ++n) {
        publication->Writer().Publish({n * 2500, board_output::EventKind::Point, {1, 2, 3}});
      }
      const char ready = publication ? 'y' : 'n';
      (void)!::write(fromChild[1], &ready, 1);
      char ignored = 0;
      (void)!::read(toChild[0], &ignored, 1);
      publication.reset();
      ::_exit(0);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    toChild_ = toChild[1];
    char ready = 'n';
    EXPECT_EQ(::read(fromChild[0], &ready, 1), 1);
    EXPECT_EQ(ready, 'y');
    ::close(fromChild[0]);
  }
  ~ChildBoard() { End(); }
  ChildBoard(const ChildBoard&) = delete;
  ChildBoard& operator=(const ChildBoard&) = delete;

  void End() {
    if (toChild_ >= 0) {
      ::close(toChild_);
      toChild_ = -1;
      Wait();
    }
  }
  void Kill() {
    ::kill(pid_, SIGKILL);
    ::close(toChild_);
    toChild_ = -1;
    Wait();
  }
  pid_t Pid() const { return pid_; }

  static std::int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }

 private:
  void Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }

  pid_t pid_ = -1;
  int toChild_ = -1;
};

fs::path FileOf(const fs::path& folder, pid_t pid) {
  return folder / ("board-" + std::to_string(pid) + ".ring");
}

TEST(LiveFolder, ABoardIsListedWhileItRunsAndLeavesNothingWhenItEnds) {
  TemporaryFolder folder;
  ChildBoard board(folder.Path(), 3);
  const auto boards = live::RunningBoards(folder.Path());
  ASSERT_EQ(boards.size(), 1u);
  EXPECT_EQ(boards[0].pid, board.Pid());
  EXPECT_EQ(boards[0].path, FileOf(folder.Path(), board.Pid()));
  EXPECT_FALSE(boards[0].program.empty());
  EXPECT_NEAR(static_cast<double>(boards[0].startedUnixUs),
              static_cast<double>(ChildBoard::NowUs()), 10e6);

  board.End();
  EXPECT_FALSE(fs::exists(folder.Path()));
  EXPECT_TRUE(live::RunningBoards(folder.Path()).empty());
}

// The folder stays while any board runs and goes with the last; a board that finds it gone, taken
// by the last one that ended, makes it again.
TEST(LiveFolder, TheFolderGoesWithTheLastBoardAndComesBackWithTheNext) {
  TemporaryFolder folder;
  {
    ChildBoard first(folder.Path(), 3);
    // The second child holds a copy of the first's pipe, so it ends first.
    ChildBoard second(folder.Path(), 3);
    second.End();
    EXPECT_TRUE(fs::exists(FileOf(folder.Path(), first.Pid())));
    first.End();
    EXPECT_FALSE(fs::exists(folder.Path()));
  }
  ChildBoard next(folder.Path(), 3);
  EXPECT_TRUE(fs::exists(FileOf(folder.Path(), next.Pid())));
  EXPECT_EQ(fs::status(folder.Path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(LiveFolder, AKilledBoardsFileIsRemovedByTheNextLookAndTheNextBoard) {
  TemporaryFolder folder;
  {
    ChildBoard board(folder.Path(), 3);
    board.Kill();
    ASSERT_TRUE(fs::exists(FileOf(folder.Path(), board.Pid())));
    EXPECT_TRUE(live::RunningBoards(folder.Path()).empty());
    EXPECT_TRUE(fs::is_empty(folder.Path()));
  }
  ChildBoard killed(folder.Path(), 3);
  const fs::path left = FileOf(folder.Path(), killed.Pid());
  killed.Kill();
  ASSERT_TRUE(fs::exists(left));
  // A board starting cleans up before it publishes.
  ChildBoard next(folder.Path(), 3);
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(FileOf(folder.Path(), next.Pid())));
}

TEST(LiveFolder, FilesThatAreNoBoardsRingsAreLeftAlone) {
  TemporaryFolder folder;
  for (const char* name : {"board-12.txt", "board-x.ring", "notes", "board-.ring"}) {
    std::ofstream(folder.Path() / name) << "x";
  }
  EXPECT_TRUE(live::RunningBoards(folder.Path()).empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 4);
}

TEST(LiveFolder, ASubscriptionReadsTheBoardAndTellsWhenItEnded) {
  TemporaryFolder folder;
  ChildBoard board(folder.Path(), 5);
  const auto boards = live::RunningBoards(folder.Path());
  ASSERT_EQ(boards.size(), 1u);
  const auto subscription = live::Subscription::Open(boards[0]);
  ASSERT_NE(subscription, nullptr);
  EXPECT_FALSE(subscription->Ended());
  EXPECT_EQ(subscription->Reader().ReadNew().events.size(), 1u + 5u);
  board.Kill();
  EXPECT_TRUE(subscription->Ended());
}

class Environment {
 public:
  Environment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      old_ = old;
    }
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~Environment() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(LiveFolder, TheFolderIsTheUsersRuntimeFolderOrAPrivateOneInTheTemporaryFolder) {
  TemporaryFolder runtime;
  TemporaryFolder temporary;
  {
    const Environment xdg("XDG_RUNTIME_DIR", runtime.Path().c_str());
    const live::Folder folder = live::BoardFolder(true);
    EXPECT_EQ(folder.problem, "");
    EXPECT_EQ(folder.path, runtime.Path() / "brellix-test");
  }
  const Environment xdg("XDG_RUNTIME_DIR", nullptr);
  const Environment tmp("TMPDIR", temporary.Path().c_str());
  const fs::path fallback = temporary.Path() / ("brellix-test-" + std::to_string(::geteuid()));
  EXPECT_EQ(live::BoardFolder(false).path, fallback);
  EXPECT_FALSE(fs::exists(fallback)) << "only looking makes nothing";
  // A runtime folder named empty, or relative to wherever the program was started, is none.
  for (const char* named : {"", "relative/runtime"}) {
    SCOPED_TRACE(named);
    const Environment relative("XDG_RUNTIME_DIR", named);
    EXPECT_EQ(live::BoardFolder(false).path, fallback);
  }

  const live::Folder made = live::BoardFolder(true);
  EXPECT_EQ(made.problem, "");
  EXPECT_EQ(made.path, fallback);
  struct stat status {};
  ASSERT_EQ(::lstat(fallback.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);

  // Open to its group or to others, or a link: neither published in nor read from.
  for (const ::mode_t mode : {0750U, 0770U, 0705U, 0755U}) {
    SCOPED_TRACE(mode);
    ::chmod(fallback.c_str(), mode);
    EXPECT_NE(live::BoardFolder(true).problem, "");
    EXPECT_NE(live::BoardFolder(false).problem, "");
  }
  fs::remove(fallback);
  fs::create_directory_symlink(runtime.Path(), fallback);
  EXPECT_NE(live::BoardFolder(true).problem, "");
  EXPECT_NE(live::BoardFolder(false).problem, "");
}

// Closed to others but another user's: neither published in nor read from. Only root can give a
// folder away.
TEST(LiveFolder, AFolderOfAnotherUserIsRefusedHoweverClosed) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "giving a folder to another user needs root";
  }
  TemporaryFolder runtime;
  const Environment xdg("XDG_RUNTIME_DIR", runtime.Path().c_str());
  const fs::path folder = runtime.Path() / "brellix-test";
  ASSERT_EQ(live::BoardFolder(true).problem, "");
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  struct stat status {};
  ASSERT_EQ(::lstat(folder.c_str(), &status), 0);
  ASSERT_EQ(status.st_mode & 0777, 0700u);
  EXPECT_NE(live::BoardFolder(true).problem, "");
  EXPECT_NE(live::BoardFolder(false).problem, "");
}

// The scope's choice among the boards, with real boards: it stays with the board shown while that
// runs, whichever of two tools starts or ends first, and once it has ended turns only to a tool
// started after it.
TEST(LiveBoards, StaysWithTheBoardShownAndAfterItsEndTurnsOnlyToAToolStartedAgain) {
  TemporaryFolder folder;
  scope::TraceStore store;
  scope::LiveBoards boards(folder.Path());
  EXPECT_FALSE(boards.Poll(store).switched);
  EXPECT_EQ(boards.ShownBoard(), nullptr);
  const auto later = [] { std::this_thread::sleep_for(std::chrono::milliseconds{2}); };

  ChildBoard first(folder.Path(), 4);
  EXPECT_TRUE(boards.Poll(store).switched);
  EXPECT_EQ(boards.ShownBoard()->pid, first.Pid());
  EXPECT_EQ(store.PointsPlayed(), 4u);

  // A second tool started meanwhile is listed, newest first, not shown.
  later();
  ChildBoard second(folder.Path(), 6);
  EXPECT_FALSE(boards.Poll(store).switched);
  EXPECT_EQ(boards.ShownBoard()->pid, first.Pid());
  ASSERT_EQ(boards.RunningBoards().size(), 2u);
  EXPECT_EQ(boards.RunningBoards()[0].pid, second.Pid());

  // The one shown ends first (killed: a later child holds its pipe): its last picture stays, and
  // the other, running since before its end, is left to be picked.
  first.Kill();
  EXPECT_FALSE(boards.Poll(store).switched);
  EXPECT_EQ(boards.ShownBoard()->pid, first.Pid());
  EXPECT_TRUE(boards.ShownEnded());
  EXPECT_EQ(store.PointsPlayed(), 4u);
  EXPECT_FALSE(boards.Poll(store).switched);

  // The tool started again is shown.
  later();
  ChildBoard again(folder.Path(), 2);
  EXPECT_TRUE(boards.Poll(store).switched);
  EXPECT_EQ(boards.ShownBoard()->pid, again.Pid());
  EXPECT_FALSE(boards.ShownEnded());
  EXPECT_EQ(store.PointsPlayed(), 2u);

  // Picked, the older one is shown; following the newest again shows the newest.
  ASSERT_EQ(boards.RunningBoards().size(), 2u);
  boards.Pick(boards.RunningBoards()[1]);
  EXPECT_TRUE(boards.Poll(store).switched);
  EXPECT_EQ(boards.ShownBoard()->pid, second.Pid());
  EXPECT_EQ(store.PointsPlayed(), 6u);
  boards.FollowNewest();
  EXPECT_TRUE(boards.Poll(store).switched);
  EXPECT_EQ(boards.ShownBoard()->pid, again.Pid());

  // The other one ends first: nothing changes for the one shown, until it ends too.
  second.Kill();
  EXPECT_FALSE(boards.Poll(store).switched);
  EXPECT_EQ(boards.ShownBoard()->pid, again.Pid());
  EXPECT_FALSE(boards.ShownEnded());
  later();
  ChildBoard last(folder.Path(), 3);
  EXPECT_FALSE(boards.Poll(store).switched);
  again.Kill();
  EXPECT_FALSE(boards.Poll(store).switched);
  EXPECT_EQ(boards.ShownBoard()->pid, again.Pid());
  EXPECT_TRUE(boards.ShownEnded());
  EXPECT_EQ(store.PointsPlayed(), 2u);

  // Picked once the one shown has ended, a board that ran meanwhile is shown.
  ASSERT_EQ(boards.RunningBoards().size(), 1u);
  boards.Pick(boards.RunningBoards()[0]);
  EXPECT_TRUE(boards.Poll(store).switched);
  EXPECT_EQ(boards.ShownBoard()->pid, last.Pid());
  EXPECT_FALSE(boards.ShownEnded());
  EXPECT_EQ(store.PointsPlayed(), 3u);
}

TEST(LiveBoards, ABoardWhoseStartTheRingNoLongerHoldsIsShownWithItsPeriod) {
  TemporaryFolder folder;
  ChildBoard board(folder.Path(), 200);
  scope::TraceStore store;
  scope::LiveBoards boards(folder.Path());
  boards.Poll(store);
  EXPECT_EQ(store.PeriodUs(), 2500u);
  EXPECT_LT(store.PointsPlayed(), 64u);
  EXPECT_EQ(store.BeginUs(), 0) << "the start at its own time";
  EXPECT_EQ(store.EndUs(), 200 * 2500) << "the last point holds its slot";
}

TEST(LiveBoards, AScopeThatFellARingBehindSaysSoAndDrawsNothingAcrossTheHole) {
  TemporaryFolder folder;
  std::string problem;
  const auto board = live::Publication::Make(folder.Path(), 16, ChildBoard::NowUs(), problem);
  ASSERT_NE(board, nullptr) << problem;
  scope::TraceStore store;
  scope::LiveBoards boards(folder.Path());
  std::int64_t tUs = 0;
  const auto play = [&](int points) {
    for (int n = 0; n < points; ++n, tUs += 2500) {
      board->Writer().Publish({tUs, board_output::EventKind::Point, {1, 2, 3}});
    }
  };
  play(10);
  EXPECT_EQ(boards.Poll(store).events, 10u);
  play(100);
  const auto progress = boards.Poll(store);
  EXPECT_EQ(progress.lost, 100u - 15u);
  EXPECT_TRUE(progress.changed);
  EXPECT_EQ(boards.LostEvents(), 100u - 15u);
  EXPECT_NE(boards.State({"B", "Ctrl+O"})
                .find(", 85 events lost (the scope fell behind), shown from after them"),
            std::string::npos)
      << boards.State({"B", "Ctrl+O"});
  EXPECT_EQ(store.PointsPlayed(), 15u) << "only what followed the hole";
  EXPECT_EQ(store.BeginUs(), (110 - 15) * 2500);
  play(3);
  EXPECT_EQ(boards.Poll(store).lost, 0u);
  EXPECT_EQ(store.PointsPlayed(), 18u);

  // Another board shown: what the first one lost is not counted against it.
  std::this_thread::sleep_for(std::chrono::milliseconds{2});
  ChildBoard other(folder.Path(), 4);
  boards.Poll(store);
  ASSERT_EQ(boards.RunningBoards().size(), 2u);
  boards.Pick(boards.RunningBoards()[0]);
  boards.Poll(store);
  ASSERT_EQ(boards.ShownBoard()->pid, other.Pid());
  EXPECT_EQ(boards.LostEvents(), 0u);
}

// The words of the live input as the boards come and go, with the keys the window names.
TEST(LiveBoards, SaysWhatItShowsAndNamesTheKeysItIsGiven) {
  const scope::KeyNames keys{"F5", "Ctrl+L"};
  scope::TraceStore store;
  scope::LiveBoards nowhere(live::Folder{{}, "it is open to others"});
  EXPECT_FALSE(nowhere.Poll(store).changed);
  EXPECT_EQ(nowhere.State(keys),
            "cannot look for a running board: it is open to others. Open a trace file (Ctrl+L).");

  TemporaryFolder folder;
  scope::LiveBoards boards(folder.Path());
  EXPECT_FALSE(boards.Poll(store).changed);
  EXPECT_EQ(boards.Caption(), "no board");
  EXPECT_EQ(boards.State(keys),
            "No simulated board is running. Start Brellix Test, or open a trace file (Ctrl+L).");

  const auto later = [] { std::this_thread::sleep_for(std::chrono::milliseconds{2}); };
  ChildBoard shown(folder.Path(), 3);
  EXPECT_TRUE(boards.Poll(store).changed);
  ASSERT_NE(boards.ShownBoard(), nullptr);
  const std::string name = scope::BoardName(*boards.ShownBoard());
  const std::string program = boards.ShownBoard()->program;
  const std::string pid = std::to_string(shown.Pid());
  EXPECT_EQ(name.rfind(program + ", pid " + pid + ", started ", 0), 0u) << name;
  EXPECT_EQ(boards.Caption(), program + ", pid " + pid);
  EXPECT_EQ(boards.State(keys), "live: " + name);
  EXPECT_FALSE(boards.Poll(store).changed) << "nothing new";

  later();
  ChildBoard second(folder.Path(), 3);
  EXPECT_TRUE(boards.Poll(store).changed);
  EXPECT_EQ(boards.State(keys), "live: " + name + " · 1 other board running (F5 to pick)");
  later();
  ChildBoard third(folder.Path(), 3);
  EXPECT_TRUE(boards.Poll(store).changed);
  EXPECT_EQ(boards.State(keys), "live: " + name + " · 2 other boards running (F5 to pick)");

  // Ended, the board shown is no longer one of those running.
  shown.Kill();
  EXPECT_TRUE(boards.Poll(store).changed);
  EXPECT_EQ(boards.Caption(), program + ", pid " + pid + " (ended)");
  EXPECT_EQ(boards.State(keys),
            "ended: " + name + " (its last output kept) · 2 other boards running (F5 to pick)");
}

TEST(LiveBoards, NamesABoardByItsProgramPidAndStartInLocalTime) {
  // 2023-11-14 22:13:20 UTC.
  const live::BoardEntry board{4242, 1'700'000'000'000'000, "brellix-test", {}};
  struct Row {
    const char* zone;
    const char* name;
  };
  for (const Row& row : {Row{"UTC0", "brellix-test, pid 4242, started 22:13:20"},
                         Row{"<+0530>-5:30", "brellix-test, pid 4242, started 03:43:20"}}) {
    SCOPED_TRACE(row.zone);
    const Environment zone("TZ", row.zone);
    ::tzset();
    EXPECT_EQ(scope::BoardName(board), row.name);
  }
  ::tzset();
}

}  // namespace
