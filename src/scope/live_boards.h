// The scope's live input, with the words that say what it shows: the simulated boards that publish
// their output in this user's board folder (live_folder.h). It shows the newest running board and
// follows its ring into the store, and stays with it, picked or not, while it runs: a board started
// meanwhile is only listed among those running, for the user to pick. A board that ends keeps its
// last picture, as a storage scope keeps its last sweep, until a board appears that was not running
// while it ran (the tool started again); one that was already running is left to the user to pick.
// A reader that fell a whole ring behind says how many events it lost and starts the picture again
// after the hole, rather than draw the held output across it. Where there is no folder to look in,
// it shows nothing and says why. Its words name the keys the window binds (KeyNames), as the window
// names them, so that they follow a changed binding.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "live_folder.h"
#include "trace_store.h"

namespace scope {

// The keys that the words tell the user to press, named as the window binds them ("B", "Ctrl+O").
struct KeyNames {
  std::string pickBoard;
  std::string openTrace;
};

// "brellix-test, pid 1234, started 06:50:12" (the start in local time).
std::string BoardName(const live::BoardEntry& board);

class LiveBoards {
 public:
  // Looks in `folder.path`, or, where `folder.problem` says why there is none, nowhere.
  explicit LiveBoards(live::Folder folder);
  explicit LiveBoards(std::filesystem::path folder);

  struct Progress {
    bool switched = false;   // another board is shown: the store was emptied first
    std::size_t events = 0;  // read into the store by this poll
    std::uint64_t lost = 0;  // found lost by this poll: the reader fell a ring behind
    // What the words say may have changed: another board shown, started or ended, events lost.
    bool changed = false;
  };

  // Looks at what runs now, moves to another board as said above, and reads the shown board's
  // new events into `store`.
  Progress Poll(TraceStore& store);
  // Shows `board` (one of RunningBoards()) from the next poll on.
  void Pick(const live::BoardEntry& board);
  // Shows the newest board running at the next poll, whatever was picked.
  void FollowNewest();

  // Whether there is a folder to look in.
  bool HasFolder() const { return folder_.problem.empty(); }
  // As of the last poll: the boards running, newest first, and the one shown.
  const std::vector<live::BoardEntry>& RunningBoards() const { return runningBoards_; }
  const live::BoardEntry* ShownBoard() const;
  bool ShownEnded() const { return shownEnded_; }
  // Events the shown board published that the scope could not read in time.
  std::uint64_t LostEvents() const { return lostEvents_; }

  // The board shown, for the caption: "brellix-test, pid 1234", "… (ended)", or "no board".
  std::string Caption() const;
  // What it shows and what else runs, for the status line; or why there is nothing to show, which
  // is also the notice over the empty picture.
  std::string State(const KeyNames& keys) const;

 private:
  void Show(const live::BoardEntry& board, TraceStore& store);

  live::Folder folder_;
  std::vector<live::BoardEntry> runningBoards_;
  std::optional<live::BoardEntry> shownBoard_;
  // The shown board's ring, let go once the board has ended and its last events are read.
  std::unique_ptr<live::Subscription> subscription_;
  std::optional<live::BoardEntry> pickedBoard_;
  bool followNewest_ = false;
  // The boards running at the last poll that found the shown one running.
  std::vector<live::BoardEntry> runningWhileShown_;
  bool shownEnded_ = false;
  std::uint64_t lostEvents_ = 0;
};

}  // namespace scope
