// The log pane's turns of the event loop, with no widget: the edit going in slice by slice
// (EditJob), what came while it went in, waiting in order behind it, and the timer that gives each
// the next turn. A Document, the pane, applies the slices and finishes the edit.
//
// The order it keeps:
// - While an edit goes in, and while anything waits for one, what comes waits behind it, in order
//   (MustWait, Defer); what must go in the same step as the edit goes before everything waiting
//   (DeferFirst).
// - The first slices of an edit go in at once (Start), as the edit would; the rest follow, a turn's
//   worth a turn. An edit whose text is still to come (Begin) takes it as it comes (Continue), and
//   is in once what came is in and the document has no more to come.
// - From the turn after the edit is in, what waited is replayed in order: a turn replays until it
//   has spent kSliceUnits (kReplayUnits each, and twice the length of the line that then holds the
//   cursor, which a key lays out anew whole), and no more once a slice of an edit that one of them
//   starts went in; what is left goes on in the next turns, or waits for that edit in turn.
#pragma once

#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "edit_history.h"
#include "line_times.h"
#include "sliced_edit.h"

namespace logpane {

enum class EditKind { kEdit, kUndo, kRedo };

// An edit of the pane's going in slice by slice.
struct EditJob {
  EditKind kind = EditKind::kEdit;
  SlicedEdit edit;
  // For undo and redo, the step being applied, and where the cursor goes after it.
  EditStep step;
  int cursorAfter = 0;
  // A change that could not be followed came meanwhile: the history is gone.
  bool lost = false;
  // The view follows the edit while the cursor stays at it.
  bool followCursor = false;
  // For an undo, the times it brings back, where they will be once it is in.
  std::vector<LineStamp> times;
};

class Turns final : public QObject {
  Q_OBJECT

 public:
  // What a turn spends, in UTF-16 code units: one slice of an edit takes a few milliseconds to
  // apply.
  static constexpr qsizetype kSliceUnits = 16 * 1024;
  // What replaying one of the actions that waited costs of a turn's kSliceUnits, besides twice the
  // length of the line that then holds the cursor, at about twice the time a unit takes to go in.
  static constexpr qsizetype kReplayUnits = kSliceUnits / 16;

  // What the turns need of the document they edit.
  class Document {
   public:
    virtual ~Document() = default;
    // Applies a turn's slices of `job`'s edit.
    virtual void ApplySlices(EditJob& job) = 0;
    // Whether more of the edit under way is still to come, once what came is in.
    [[nodiscard]] virtual bool MoreToCome() const = 0;
    // The edit is in.
    virtual void Finish(EditJob job) = 0;
    // The length of the line that holds the cursor.
    [[nodiscard]] virtual qsizetype CursorLineUnits() const = 0;
  };

  explicit Turns(Document& document);

  // Whether what comes now must wait: an edit goes in, or what came before still waits, unless
  // this is what waited, being replayed.
  [[nodiscard]] bool MustWait() const {
    return job_.has_value() || (!replaying_ && !waiting_.empty());
  }
  // Whether an edit, or what came while one went in, is still to go in.
  [[nodiscard]] bool Pending() const { return job_.has_value() || !waiting_.empty(); }
  // The edit going in, if one is.
  [[nodiscard]] EditJob* Job() { return job_.has_value() ? &*job_ : nullptr; }
  [[nodiscard]] const EditJob* Job() const { return job_.has_value() ? &*job_ : nullptr; }

  // `job` goes in from now on, its first slices at once.
  void Start(EditJob job);
  // `job` goes in as its text comes.
  void Begin(EditJob job);
  // The edit under way has more to go in, or has no more to come: its next turn.
  void Continue();
  // `action` waits behind what waits already, or before all of it.
  void Defer(std::function<void()> action) { waiting_.push_back(std::move(action)); }
  void DeferFirst(std::function<void()> action) { waiting_.push_front(std::move(action)); }

  // Whether a turn is asked for, and that turn taken now: the timer's, or a test's.
  [[nodiscard]] bool TurnAsked() const { return timer_.isActive(); }
  void TakeTurn();

 private:
  void ApplySlices();
  void Finish();
  void Replay();

  Document& document_;
  std::optional<EditJob> job_;
  // What came while an edit was going in, in order: the user's events and the program's lines.
  std::deque<std::function<void()>> waiting_;
  // Set while what waited is replayed, and once a slice went in during that turn.
  bool replaying_ = false;
  bool slicedThisTurn_ = false;
  QTimer timer_;
};

}  // namespace logpane
