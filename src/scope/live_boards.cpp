#include "live_boards.h"

#include <algorithm>
#include <utility>

namespace scope {

LiveBoards::LiveBoards(std::filesystem::path folder) : folder_(std::move(folder)) {}

LiveBoards::~LiveBoards() = default;

const live::BoardEntry* LiveBoards::Shown() const {
  return shown_ ? &*shown_ : nullptr;
}

void LiveBoards::Pick(const live::BoardEntry& board) {
  picked_ = board;
}

void LiveBoards::FollowNewest() {
  picked_.reset();
  newest_ = true;
}

LiveBoards::Progress LiveBoards::Poll(TraceStore& store) {
  Progress progress;
  running_ = live::RunningBoards(folder_);

  // Whether the shown board ended is asked before its last events are read, so none is missed.
  if (subscription_ && subscription_->Ended()) {
    ended_ = true;
  }
  const live::BoardEntry* next = nullptr;
  if (picked_) {
    for (const live::BoardEntry& board : running_) {
      if (live::SameBoard(board, *picked_)) {
        next = &board;
      }
    }
    picked_.reset();
  }
  if (next == nullptr && !running_.empty() && (!shown_ || newest_)) {
    next = &running_.front();
  }
  newest_ = false;
  if (next == nullptr && ended_) {
    // The tool started again: the newest board that was not running while the shown one ran.
    const auto restarted =
        std::find_if(running_.begin(), running_.end(), [this](const live::BoardEntry& board) {
          return std::none_of(
              runningWhileShown_.begin(), runningWhileShown_.end(),
              [&board](const live::BoardEntry& seen) { return live::SameBoard(board, seen); });
        });
    next = restarted != running_.end() ? &*restarted : nullptr;
  }
  if (next != nullptr && (!shown_ || !live::SameBoard(*next, *Shown()))) {
    Show(*next, store);
    progress.switched = true;
  }
  if (!ended_) {
    runningWhileShown_ = running_;
  }
  if (!subscription_) {
    return progress;
  }

  const live::RingReader::Read read = subscription_->Reader().ReadNew();
  if (read.lost > 0) {
    // A hole in the output: the picture starts again after it.
    store.Clear();
    lost_ += read.lost;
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
  if (ended_) {
    subscription_.reset();
  }
  return progress;
}

void LiveBoards::Show(const live::BoardEntry& board, TraceStore& store) {
  store.Clear();
  subscription_ = live::Subscription::Open(board);
  shown_ = board;
  // A board gone between the look and the opening is shown as ended, with nothing to show.
  ended_ = subscription_ == nullptr;
  lost_ = 0;
}

}  // namespace scope
