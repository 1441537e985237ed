// The log pane LogMemo: an ordinary editable plain-text pane, for which no single thing the user
// does takes the window's thread long, whatever the log holds. The pane shares that thread with
// the 15 ms top-up of the board's queue, which holds 62.5 ms of output.
//
// - A selection, copied or only made (on X11 every selection becomes the PRIMARY selection), is
//   handed over as a snapshot of the pane's text that turns into bytes only when a program asks
//   for it. The snapshot shares the pieces of the pane's text, kept beside the document as it
//   changes; a change copies only the pieces it touches, whatever snapshot shares them. A paste
//   of the pane's own copy reads the pieces; on X11 another program reads a large one a chunk
//   per turn (SelectionServer).
// - Large edits go in slice by slice, one per turn of the event loop: a paste, deleting a large
//   selection (Delete, Backspace, Cut, or typing over it), and undoing or redoing either. What the
//   user types or pastes meanwhile waits for it and then follows in order. A paste from another
//   program (keys, the middle button, the menu) is read on X11 a piece per turn as well, and goes
//   in as it comes.
// - The pane keeps its own history of undo, since the document undoes a step in one go: a step
//   holds each change's removed and added text, and a large one is applied back slice by slice.
//   Typing in a row is one step, as is each paste, deletion, appended line or other edit. Undo and
//   redo are the keys, the context menu's entries and Undo() / Redo(); the document's own undo
//   (QPlainTextEdit::undo()) is off.
// - Its lines are never wrapped, so a change of width lays nothing out again: no line depends on
//   it, and the horizontal scroll bar spans the widest line.
// - The line that holds the cursor keeps its shaped glyphs, and its direction as found, between
//   changes. Qt would drop the glyphs after each layout and paint, then shape the whole line again
//   and look for its direction to find the cursor's place, which it does several times for each
//   key, each paint and each blink of the cursor: for a line of 100,000 characters, milliseconds
//   every time.
#pragma once

#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QTextCursor>
#include <QTimer>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "piece_text.h"
#include "selection_reader.h"
#include "text_snapshot.h"

class LogPane final : public QPlainTextEdit {
  Q_OBJECT

 public:
  // Slices of a large edit, in UTF-16 code units: one takes a few milliseconds to apply.
  static constexpr qsizetype kSliceUnits = 16 * 1024;

  explicit LogPane(QWidget* parent = nullptr);

  // Whether an edit of the pane's own is still going in; its slices are on their way through the
  // event loop.
  [[nodiscard]] bool Busy() const { return job_.has_value() || !pastes_.empty(); }

  [[nodiscard]] bool CanUndo() const { return !undo_.empty(); }
  [[nodiscard]] bool CanRedo() const { return !redo_.empty(); }
  // Take back, or put back, the last step; nothing while an edit is going in.
  void Undo();
  void Redo();

 protected:
  [[nodiscard]] QMimeData* createMimeDataFromSelection() const override;
  void insertFromMimeData(const QMimeData* source) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // One change of the document: at `position`, `removed` gave way to `added`.
  struct Change {
    int position = 0;
    QString removed;
    QString added;
  };
  // One step of undo: its changes in the order they were made.
  struct Step {
    std::vector<Change> changes;
    // Typing that the next typed character may join.
    bool typing = false;
  };
  // A replacement the pane makes itself: `remove` units at `position` give way to `insert`, or,
  // when that is empty, to `pieces` (a copy of the pane's own text).
  struct Edit {
    // A position below 0 is where the edit before it ended.
    int position = 0;
    qsizetype remove = 0;
    QString insert;
    PieceText pieces;
  };
  enum class JobKind { kEdit, kUndo, kRedo };
  // Edits under way, slice by slice, and what they amount to.
  struct Job {
    JobKind kind = JobKind::kEdit;
    std::deque<Edit> edits;
    // How much of the first edit's text has gone in, and where the next slice of it goes.
    qsizetype inserted = 0;
    int at = 0;
    // Where the last edit's text ends; the cursor goes there after undo and redo.
    int end = 0;
    // For undo and redo, the step being applied.
    Step step;
    // The changes made while the job ran, its own and any others, in order.
    Step made;
    bool othersChanged = false;
    // A change that could not be followed came meanwhile: the step is not kept.
    bool lost = false;
    // The key waiting first in line joins the step (a key typed over a large selection).
    bool joinNextKey = false;
    // The view follows the edit while the cursor stays at it.
    bool followCursor = false;
    // The text is still being read from another program: its pieces come as edits. The first
    // replaces the selection at `target`; a CR that may be the first half of a CR LF waits.
    bool reading = false;
    QTextCursor target;
    QString heldBack;
  };
  struct Paste {
    QString text;
    PieceText pieces;
    // Where it goes; it follows edits before it, and its selection is replaced by the text.
    QTextCursor cursor;
    // The text is to be read from this clipboard when the paste's turn comes.
    std::optional<QClipboard::Mode> read;
  };

  void FollowChange(int position, int charsRemoved, int charsAdded);
  void Record(Change change);
  void StartJob(Job job);
  void ApplyNextSlice();
  void FinishJob();
  void StartNextPaste();
  void PasteFrom(QClipboard::Mode mode);
  // The text of `source` into `paste`: the pieces of the pane's own copy, or the text.
  static void TakeText(const QMimeData& source, Paste& paste);
  void TakeReadPiece(const QString& text);
  void PushReadPiece(QString piece);
  void EndReading();
  void ReplayDeferred();
  // Removes a large selection slice by slice for a key that edits; false when Qt's own handling
  // is quick enough or the key does not edit. A key that types is handled after the removal.
  bool RemovedLargeSelectionFor(const QKeyEvent& event);
  void RemoveSelectionInSlices(bool joinNextKey = false);
  // Keeps a copy of the event to replay after the edit under way; false when none is.
  bool DeferredWhileBusy(const QEvent& event);
  // Has the cursor's line keep its glyphs and direction, and the line it left drop them.
  void KeepCursorLineShaped();

  // The document's text as QTextDocument::toRawText() gives it, kept up to date change by change,
  // so that a selection's snapshot is a shared copy rather than a walk over the document, and a
  // change's removed text is known.
  PieceText text_;
  std::vector<Step> undo_;
  std::vector<Step> redo_;
  std::optional<Job> job_;
  std::deque<Paste> pastes_;
  // Keys and input-method text that came while an edit was going in, in order.
  std::deque<std::unique_ptr<QEvent>> deferred_;
  // Set while the pane applies a slice itself, and while a key is being typed.
  bool applying_ = false;
  bool typing_ = false;
  // The next change joins the last step: a key typed over a large selection is one step with its
  // removal.
  bool joinNext_ = false;
  QTimer sliceTimer_;
  SelectionReader reader_;
  // In the line whose glyphs are kept; it follows the edits.
  QTextCursor shapedLine_;
};
