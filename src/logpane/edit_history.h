// The log pane's history of undo as plain data and rules, with no widget: which of the user's
// changes make one step, and what one undo or redo gives back.
//
// - Characters typed one after another, each where the last ended, make one step, as do characters
//   deleted one after another by Backspace or Delete; a character typed over a selection is a step
//   of its own. A line break typed is a step of its own and ends the one being typed, as does a
//   move of the cursor, an undo or redo, a group (also one that is no step), or a line the
//   program appends.
// - Every other change (a paste, a cut, a deletion of a selection, a drop) is a step of its own;
//   the changes between BeginGroup() and EndGroup() are one step, as are a change and the one
//   JoinNext(true) announces after it.
// - The program's own lines are never recorded: undo and redo take back and bring back the
//   user's changes alone. Since those lines only ever go in at the end of the log, after every
//   change recorded so far, the positions of the steps stay true below them.
// - A new change drops what could be redone.
// - The times of program lines that a change removed go with it (LineTimes), and an undo puts
//   them back with its text.
// - A change, or a group, that gives back the text it took is no step, unless that text carried
//   times, which what a change puts in never does: a program line's own copy pasted over it is a
//   step, whose undo gives the line its time back.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "line_times.h"

namespace logpane {

// At `position`, `removed` gave way to `added`; `removedTimes` were carried by the removed text.
struct TextChange {
  int position = 0;
  QString removed;
  QString added;
  std::vector<CarriedStamp> removedTimes;

  friend bool operator==(const TextChange&, const TextChange&) = default;
};

// One step of undo: its changes in the order they were made, those that continue one another
// merged into one.
struct EditStep {
  std::vector<TextChange> changes;
  // Typing that the next typed character may join.
  bool typing = false;
};

// A replacement that applies a change, or takes it back: `insertTimes` go back with `insert`.
struct Replacement {
  int position = 0;
  qsizetype remove = 0;
  QString insert;
  std::vector<CarriedStamp> insertTimes;
};

class EditHistory {
 public:
  // The units a change's text may grow to by being copied into more room; past that, a step's
  // text continues in a change of its own, so that a paste of unknown size, read from another
  // program a slice at a time, never has all of what came copied again.
  static constexpr qsizetype kChangeUnits = qsizetype{1} << 20;

  [[nodiscard]] bool CanUndo() const { return !undo_.empty(); }
  [[nodiscard]] bool CanRedo() const { return !redo_.empty(); }

  // A change the user made; `typing` when a key typed or deleted it.
  void Record(TextChange change, bool typing);
  // `removing` and `adding` say how much the group will take and put in, where that is known, so
  // that its step's text is made room for once rather than copied as it grows: a 5 MB paste grows
  // one by 16,384 units a slice.
  void BeginGroup(qsizetype removing = 0, qsizetype adding = 0);
  void EndGroup();
  // Whether the next change joins the last step, as a key typed over a large selection joins its
  // removal.
  void JoinNext(bool join) { joinNext_ = join; }
  void EndTyping() { typingEnded_ = true; }
  // Forgets everything: the text changed in a way that cannot be followed.
  void Clear();

  // The last step, taken off its stack while it is being applied; Undone() or Redone() then puts
  // it on the other.
  [[nodiscard]] std::optional<EditStep> TakeUndo();
  [[nodiscard]] std::optional<EditStep> TakeRedo();
  void Undone(EditStep step);
  void Redone(EditStep step);

  // The replacements that take `step` back, or make it again, in order.
  [[nodiscard]] static std::vector<Replacement> UndoOf(const EditStep& step);
  [[nodiscard]] static std::vector<Replacement> RedoOf(const EditStep& step);
  // Where the cursor goes once they are applied: after the last replacement's text.
  [[nodiscard]] static int CursorAfter(const std::vector<Replacement>& replacements);

 private:
  static std::optional<EditStep> TakeLast(std::vector<EditStep>& steps);
  // An undone or redone step onto the other stack, where typing does not join it.
  void PutBack(std::vector<EditStep>& steps, EditStep step);

  std::vector<EditStep> undo_;
  std::vector<EditStep> redo_;
  bool group_ = false;
  bool groupStarted_ = false;
  qsizetype groupRemoving_ = 0;
  qsizetype groupAdding_ = 0;
  bool joinNext_ = false;
  bool typingEnded_ = false;
};

}  // namespace logpane
