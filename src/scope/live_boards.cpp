#include "live_boards.h"

#include <utility>

namespace scope {

std::optional<TraceEvent> FromRing(const live::RingEvent& event) {
  TraceEvent converted;
  converted.tUs = event.tUs;
  converted.fields = event.fields;
  switch (event.kind) {
    case live::Event::Range:
      converted.kind = EventKind::Range;
      break;
    case live::Event::Direct:
      converted.kind = EventKind::Direct;
      break;
    case live::Event::Start:
      converted.kind = EventKind::Start;
      break;
    case live::Event::Topup:
      converted.kind = EventKind::Topup;
      break;
    case live::Event::Point:
      converted.kind = EventKind::Point;
      break;
    case live::Event::Underrun:
      converted.kind = EventKind::Underrun;
      break;
    case live::Event::Stop:
      converted.kind = EventKind::Stop;
      break;
    default:
      return std::nullopt;
  }
  return converted;
}

LiveBoards::LiveBoards(std::filesystem::path folder) : folder_(std::move(folder)) {}

LiveBoards::~LiveBoards() = default;

const live::BoardEntry* LiveBoards::Shown() const {
  return shown_ ? &*shown_ : nullptr;
}

void LiveBoards::Pick(const live::BoardEntry& board) {
  picked_ = board;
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
    pinned_ = next != nullptr;
    picked_.reset();
  }
  if (next == nullptr && !running_.empty()) {
    const live::BoardEntry& newest = running_.front();
    const bool mayMove = !shown_ || ended_ || !pinned_;
    if (mayMove &&
        (!shown_ || newest.startedUnixUs > Shown()->startedUnixUs ||
         (newest.startedUnixUs == Shown()->startedUnixUs && newest.pid > Shown()->pid))) {
      next = &newest;
      pinned_ = false;
    }
  }
  if (next != nullptr && (!shown_ || !live::SameBoard(*next, *Shown()))) {
    Show(*next, store);
    progress.switched = true;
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
  for (const live::RingEvent& event : read.events) {
    if (const auto converted = FromRing(event); !converted || !store.Add(*converted)) {
      ++badEvents_;
    }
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
  badEvents_ = 0;
}

}  // namespace scope
