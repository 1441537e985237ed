/*
 * Runs long work in turns of the event loop with a zero-interval timer, so that the pane stays
 * responsive. A turn goes to the current job if there is one, otherwise to the waiting actions.
 */
#include "turns.h"

#include <utility>

namespace logpane {

Turns::Turns(Document& document) : document_(document) {
  timer_.setSingleShot(true);
  timer_.setInterval(0);
  connect(&timer_, &QTimer::timeout, this, &Turns::TakeTurn);
}

void Turns::Start(EditJob job) {
  job_ = std::move(job);
  ApplySlices();
}

void Turns::Begin(EditJob job) {
  job_ = std::move(job);
}

void Turns::Continue() {
  if (!timer_.isActive()) {
    timer_.start();
  }
}

void Turns::TakeTurn() {
  timer_.stop();
  job_.has_value() ? ApplySlices() : Replay();
}

void Turns::ApplySlices() {
  slicedThisTurn_ = true;
  document_.ApplySlices(*job_);
  if (!job_->edit.Done()) {
    // With the edit done but more to come, the job stays open with no timer running, until
    // Continue asks for a turn.
    timer_.start();
  } else if (!document_.MoreToCome()) {
    Finish();
  }
}

void Turns::Finish() {
  timer_.stop();
  EditJob job = std::move(*job_);
  // Emptied before the document hears of it, so a job begun from there isn't wiped.
  job_.reset();
  document_.Finish(std::move(job));
  // What waited follows from the next turn on.
  if (!waiting_.empty()) {
    timer_.start();
  }
}

void Turns::Replay() {
  replaying_ = true;
  slicedThisTurn_ = false;
  for (qsizetype budget = kSliceUnits;
       budget > 0 && !job_.has_value() && !slicedThisTurn_ && !waiting_.empty();) {
    const std::function<void()> action = std::move(waiting_.front());
    // Taken off the queue before it runs, as the action may change the queue.
    waiting_.pop_front();
    action();
    budget -= kReplayUnits + 2 * document_.CursorLineUnits();
  }
  replaying_ = false;
  if (!job_.has_value() && !waiting_.empty()) {
    timer_.start();
  }
}

}  // namespace logpane
