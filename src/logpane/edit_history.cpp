#include "edit_history.h"

#include <algorithm>
#include <utility>

namespace logpane {

namespace {

// Times carried within `text`, moved on by `by` units.
void MoveTimes(std::vector<CarriedStamp>& times, qsizetype by) {
  for (CarriedStamp& time : times) {
    time.offset += static_cast<int>(by);
  }
}

// Folds `change` into `last` where it continues it: putting text in on at its end, or deleting on
// at its place (Delete, or a removal in slices) or just before it (Backspace). Typing keeps what
// it puts in and what it deletes apart; an edit in slices continues its removal with its text.
// False where it does not continue it.
bool Merge(TextChange& last, const TextChange& change, bool typing) {
  const int lastEnd = last.position + static_cast<int>(last.added.size());
  if (change.removed.isEmpty() && change.position == lastEnd &&
      !(typing && !last.removed.isEmpty())) {
    last.added += change.added;
    return true;
  }
  if (!change.added.isEmpty() || !last.added.isEmpty()) {
    return false;
  }
  if (change.position == last.position) {
    std::vector<CarriedStamp> times = change.removedTimes;
    MoveTimes(times, last.removed.size());
    last.removedTimes.insert(last.removedTimes.end(), times.begin(), times.end());
    last.removed += change.removed;
    return true;
  }
  if (change.position + static_cast<int>(change.removed.size()) == last.position) {
    MoveTimes(last.removedTimes, change.removed.size());
    last.removedTimes.insert(last.removedTimes.begin(), change.removedTimes.begin(),
                             change.removedTimes.end());
    last.removed.prepend(change.removed);
    last.position = change.position;
    return true;
  }
  return false;
}

// A change whose text is long and has no room left for what continues it is not copied whole into
// a larger one: what continues it goes on as a change of its own.
void Add(EditStep& step, TextChange change) {
  if (!step.changes.empty()) {
    TextChange& last = step.changes.back();
    const bool full = last.added.size() >= EditHistory::kChangeUnits &&
                      last.added.size() + change.added.size() > last.added.capacity();
    if (!full && Merge(last, change, false)) {
      return;
    }
  }
  step.changes.push_back(std::move(change));
}

// Whether `change` gives back what it took, its times too: what a change puts in carries no time,
// so text that carried one is never given back.
bool GivesBack(const TextChange& change) {
  return change.removed == change.added && change.removedTimes.empty();
}

// Whether `changes` give back what they took: each of them, or, where a long text went on in
// changes of its own, the first one's removal as a whole.
bool GivesBack(const std::vector<TextChange>& changes) {
  if (std::all_of(changes.begin(), changes.end(),
                  [](const TextChange& change) { return GivesBack(change); })) {
    return true;
  }
  if (!changes.front().removedTimes.empty()) {
    return false;
  }
  const QStringView removed = changes.front().removed;
  qsizetype given = 0;
  for (const TextChange& change : changes) {
    const bool continues =
        &change == &changes.front() ||
        (change.removed.isEmpty() && change.position == changes.front().position + given);
    if (!continues || removed.mid(given, change.added.size()) != change.added) {
      return false;
    }
    given += change.added.size();
  }
  return given == removed.size();
}

}  // namespace

void EditHistory::Record(TextChange change, bool typing) {
  // An edit of the user's drops what could be redone, also one that gives back what it took.
  redo_.clear();
  if (GivesBack(change)) {
    return;
  }
  const bool join = (group_ && groupStarted_) || joinNext_;
  joinNext_ = false;
  if (join && !undo_.empty()) {
    Add(undo_.back(), std::move(change));
    undo_.back().typing = false;
    return;
  }
  if (group_) {
    change.removed.reserve(groupRemoving_);
    change.added.reserve(groupAdding_);
  }
  groupStarted_ = group_;
  const bool lineBreak = change.added.contains(QChar::ParagraphSeparator);
  const bool typed = typing && !group_ && !lineBreak;
  if (typed && !typingEnded_ && !undo_.empty() && undo_.back().typing &&
      (change.removed.isEmpty() || change.added.isEmpty()) &&
      Merge(undo_.back().changes.back(), change, true)) {
    return;
  }
  typingEnded_ = false;
  undo_.push_back({.changes = {std::move(change)}, .typing = typed});
}

void EditHistory::BeginGroup(qsizetype removing, qsizetype adding) {
  group_ = true;
  groupStarted_ = false;
  groupRemoving_ = removing;
  groupAdding_ = adding;
}

void EditHistory::EndGroup() {
  // A group that gave back what it took, times and all, such as a copy of the user's own text
  // pasted over itself, is no step.
  if (groupStarted_ && !undo_.empty() && GivesBack(undo_.back().changes)) {
    undo_.pop_back();
  }
  group_ = false;
  groupStarted_ = false;
  // Its first change started a step, which ended the typing before it; a step popped as no
  // change at all must not open that typing again.
  typingEnded_ = true;
}

void EditHistory::Clear() {
  undo_.clear();
  redo_.clear();
  joinNext_ = false;
}

std::optional<EditStep> EditHistory::TakeUndo() {
  return TakeLast(undo_);
}

std::optional<EditStep> EditHistory::TakeRedo() {
  return TakeLast(redo_);
}

void EditHistory::Undone(EditStep step) {
  PutBack(redo_, std::move(step));
}

void EditHistory::Redone(EditStep step) {
  PutBack(undo_, std::move(step));
}

std::optional<EditStep> EditHistory::TakeLast(std::vector<EditStep>& steps) {
  if (steps.empty()) {
    return std::nullopt;
  }
  EditStep step = std::move(steps.back());
  steps.pop_back();
  return step;
}

void EditHistory::PutBack(std::vector<EditStep>& steps, EditStep step) {
  step.typing = false;
  steps.push_back(std::move(step));
  typingEnded_ = true;
}

std::vector<Replacement> EditHistory::UndoOf(const EditStep& step) {
  std::vector<Replacement> replacements;
  for (auto change = step.changes.rbegin(); change != step.changes.rend(); ++change) {
    replacements.push_back({.position = change->position,
                            .remove = change->added.size(),
                            .insert = change->removed,
                            .insertTimes = change->removedTimes});
  }
  return replacements;
}

std::vector<Replacement> EditHistory::RedoOf(const EditStep& step) {
  std::vector<Replacement> replacements;
  for (const TextChange& change : step.changes) {
    replacements.push_back({.position = change.position,
                            .remove = change.removed.size(),
                            .insert = change.added,
                            .insertTimes = {}});
  }
  return replacements;
}

int EditHistory::CursorAfter(const std::vector<Replacement>& replacements) {
  if (replacements.empty()) {
    return 0;
  }
  const Replacement& last = replacements.back();
  return last.position + static_cast<int>(last.insert.size());
}

}  // namespace logpane
