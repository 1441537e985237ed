// A large edit of the log pane as a job that yields its next slice: a run of replacements (each
// removes some units of the text, then puts a text, or a copy of the pane's own pieces, in their
// place) handed out a bounded number of units at a time, so that no single change of the
// document takes long. It knows nothing of the document: the pane applies each slice and says
// where the text it put in ends, since a CR LF goes in as one line break.
#pragma once

#include <QString>
#include <deque>

#include "piece_text.h"

namespace logpane {

class SlicedEdit {
 public:
  // A replacement's position that means: where the text of the one before it ends.
  static constexpr int kAfterLast = -1;

  struct Edit {
    int position = kAfterLast;
    qsizetype remove = 0;
    // What goes in: `insert`, or, when that is empty, `pieces`.
    QString insert;
    PieceText pieces;
  };
  // One change for the document: `remove` units at `position`, then `insert` there. `units` is
  // what it counts against the budget.
  struct Slice {
    int position = 0;
    qsizetype remove = 0;
    QString insert;
    qsizetype units = 0;
  };

  void Add(Edit edit);
  [[nodiscard]] bool Done() const { return edits_.empty(); }
  // Units still to be removed or put in, both and each.
  [[nodiscard]] qsizetype Backlog() const { return Removing() + Adding(); }
  [[nodiscard]] qsizetype Removing() const;
  [[nodiscard]] qsizetype Adding() const;
  // Where the text of the last replacement done ends.
  [[nodiscard]] int End() const { return end_; }

  // The next slice, of at most `budget` units (one character more where a slice of one would
  // split it). `text` is the document's text as it is now: a removal never ends between the two
  // units of a surrogate pair, and an insertion never splits a pair or a CR LF.
  [[nodiscard]] Slice Next(qsizetype budget, const PieceText& text);
  // The slice went in, and what it put in ends at `end`.
  void Applied(const Slice& slice, int end);

 private:
  [[nodiscard]] static qsizetype InsertSize(const Edit& edit);
  // Drops the replacements that are done from the front, and places the new front.
  void Settle();

  std::deque<Edit> edits_;
  // How much of the front replacement's text has gone in, and where its next slice goes.
  qsizetype inserted_ = 0;
  int at_ = 0;
  int end_ = 0;
};

}  // namespace logpane
