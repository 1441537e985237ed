#include "live_boards.h"

#include <algorithm>
#include <ctime>
#include <utility>

namespace scope {
namespace {

bool SameBoards(const std::vector<live::BoardEntry>& a, const std::vector<live::BoardEntry>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), live::SameBoard);
}

}  // namespace

std::string BoardName(const live::BoardEntry& board) {
  // localtime's result is the process's to share; the scope asks for it on one thread alone.
  const std::time_t started = static_cast<std::time_t>(board.startedUnixUs / 1'000'000);
  char clock[16] = "";
  if (const std::tm* local = std::localtime(&started)) {
    std::strftime(clock, sizeof clock, "%H:%M:%S", local);
  }
  return board.program + ", pid " + std::to_string(board.pid) + ", started " + clock;
}

LiveBoards::LiveBoards(live::Folder folder) : folder_(std::move(folder)) {}

LiveBoards::LiveBoards(std::filesystem::path folder)
    : LiveBoards(live::Folder{std::move(folder), {}}) {}

const live::BoardEntry* LiveBoards::ShownBoard() const {
  return shownBoard_ ? &*shownBoard_ : nullptr;
}

void LiveBoards::Pick(const live::BoardEntry& board) {
  pickedBoard_ = board;
}

void LiveBoards::FollowNewest() {
  pickedBoard_.reset();
  followNewest_ = true;
}

LiveBoards::Progress LiveBoards::Poll(TraceStore& store) {
  Progress progress;
  if (!HasFolder()) {
    return progress;
  }
  std::vector<live::BoardEntry> running = live::RunningBoards(folder_.path);
  progress.changed = !SameBoards(running, runningBoards_);
  runningBoards_ = std::move(running);
  const bool endedBefore = shownEnded_;

  // Whether the shown board ended is asked before its last events are read, so none is missed.
  if (subscription_ && subscription_->Ended()) {
    shownEnded_ = true;
  }
  const live::BoardEntry* next = nullptr;
  if (pickedBoard_) {
    for (const live::BoardEntry& board : runningBoards_) {
      if (live::SameBoard(board, *pickedBoard_)) {
        next = &board;
      }
    }
    pickedBoard_.reset();
  }
  if (next == nullptr && !runningBoards_.empty() && (!shownBoard_ || followNewest_)) {
    next = &runningBoards_.front();
  }
  followNewest_ = false;
  if (next == nullptr && shownEnded_) {
    // The tool started again: the newest board that was not running while the shown one ran.
    const auto restarted = std::find_if(
        runningBoards_.begin(), runningBoards_.end(), [this](const live::BoardEntry& board) {
          return std::none_of(
              runningWhileShown_.begin(), runningWhileShown_.end(),
              [&board](const live::BoardEntry& seen) { return live::SameBoard(board, seen); });
        });
    next = restarted != runningBoards_.end() ? &*restarted : nullptr;
  }
  if (next != nullptr && (!shownBoard_ || !live::SameBoard(*next, *shownBoard_))) {
    Show(*next, store);
    progress.switched = true;
  }
  if (!shownEnded_) {
    runningWhileShown_ = runningBoards_;
  }
  progress.changed = progress.changed || progress.switched || shownEnded_ != endedBefore;
  if (!subscription_) {
    return progress;
  }

  const live::RingReader::Read read = subscription_->Reader().ReadNew();
  if (read.lost > 0) {
    // A hole in the output: the picture starts again after it.
    store.Clear();
    lostEvents_ += read.lost;
    progress.lost = read.lost;
  }
  // A board followed from a ring that no longer holds its start: the start first, for the
  // period of the points.
  if (store.Events() == 0 && !read.events.empty() &&
      read.events.front().kind != board_output::EventKind::Start) {
    const auto start = subscription_->Reader().LatestStart();
    if (start && start->tUs <= read.events.front().tUs) {
      store.Add(*start);
    }
  }
  for (const board_output::Event& event : read.events) {
    store.Add(event);
  }
  progress.events = read.events.size();
  progress.changed = progress.changed || progress.events > 0 || progress.lost > 0;
  if (shownEnded_) {
    subscription_.reset();
  }
  return progress;
}

void LiveBoards::Show(const live::BoardEntry& board, TraceStore& store) {
  store.Clear();
  subscription_ = live::Subscription::Open(board);
  shownBoard_ = board;
  // A board gone between the look and the opening is shown as ended, with nothing to show.
  shownEnded_ = subscription_ == nullptr;
  lostEvents_ = 0;
}

std::string LiveBoards::Caption() const {
  if (shownBoard_ == std::nullopt) {
    return "no board";
  }
  return shownBoard_->program + ", pid " + std::to_string(shownBoard_->pid) +
         (shownEnded_ ? " (ended)" : "");
}

std::string LiveBoards::State(const KeyNames& keys) const {
  if (!HasFolder()) {
    return "cannot look for a running board: " + folder_.problem + ". Open a trace file (" +
           keys.openTrace + ").";
  }
  if (shownBoard_ == std::nullopt) {
    return "No simulated board is running. Start Brellix Test, or open a trace file (" +
           keys.openTrace + ").";
  }
  std::string state = shownEnded_ ? "ended: " + BoardName(*shownBoard_) + " (its last output kept)"
                                  : "live: " + BoardName(*shownBoard_);
  if (lostEvents_ > 0) {
    state += ", " + std::to_string(lostEvents_) +
             " events lost (the scope fell behind), shown from after them";
  }
  const auto others = static_cast<std::ptrdiff_t>(runningBoards_.size()) - (shownEnded_ ? 0 : 1);
  if (others > 0) {
    state += " · " + std::to_string(others) + (others == 1 ? " other board" : " other boards") +
             " running (" + keys.pickBoard + " to pick)";
  }
  return state;
}

}  // namespace scope
