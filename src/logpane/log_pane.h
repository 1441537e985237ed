// The log pane LogMemo: an ordinary editable plain-text pane, which keeps the program's lines as
// the record of a run and never holds the window's thread long, whatever the log holds. The pane
// shares that thread with the 15 ms top-up of the board's queue, which holds 62.5 ms of output.
//
// The rules it keeps:
// - Every line the program appends (AppendLine) stands whole, on a line of its own, at the end of
//   the log when it goes in, and stays until the user removes it by an edit of their own; no undo
//   or redo removes, changes or moves it, and nothing the user pressed before it lands on it.
// - What the user does and what the program appends take effect in the order they happened: while
//   an edit goes in slice by slice, keys, clicks, input-method text and appended lines wait, in
//   order, and follow it, a few a turn; what comes while they wait waits behind them (Turns). A
//   click applies to the text it was made over, wherever the view has gone meanwhile.
// - Undo and redo take back and bring back the user's own edits only, exactly, whatever was
//   appended meanwhile (EditHistory).
// - A paste from another program goes in as it arrives, read no faster than it goes in, and stops
//   at kPasteLimitUnits, with a note at the cursor. Escape ends it at what has arrived; what the
//   user does meanwhile waits for it, with a note that says so.
// - Every line the program appends carries the time of the AppendLine call, shown in a gutter at
//   the pane's left (hh:mm:ss, as narrow as that, so that the lines keep the pane's width; above
//   the text, the dates of the timed lines in view, and a rule in the gutter where the date
//   changes from the timed line above: TimeGutter) and never in the text: a copy, a selection and
//   the snapshot hold the text alone, and lines the user types have no time. The time belongs to
//   the first character the program wrote on the line (LineTimes), so:
//   - Enter inside or at the end of a program line leaves the time on its first part; Enter, or
//     text pasted or typed, at its very start carries the time on with the line's text.
//   - Joining lines (Backspace at a line's start, Delete at a line's end, a removal across lines)
//     keeps the time of the upper line, or the lower one's where the upper had none; a lower
//     line's time stays with its first character and shows again when the line is split there.
//   - Removing a line's first character, alone or with the whole line, removes its time; an undo
//     that brings the character back brings the time back, and a redo removes it again.
//   - Text pasted or dropped carries no time, even the pane's own copy of a program line; slices,
//     pastes and resizes move no time off its line. An empty program line has no time.
// - Save Log As (the context menu, or SaveAs()) writes the log as it stands when the edits
//   before it are in to a file, a slice per turn (LogSaver, LogFile).
// - The pane never changes the event mask of, or writes to, a window of its own process on
//   another client's behalf, and serves readers of its selections a bounded amount per turn
//   (SelectionServer).
//
// How it stays quick:
// - A selection, copied or only made (on X11 every selection becomes the PRIMARY selection), is
//   handed over as a TextSnapshot of the pane's text that turns into bytes only when a program
//   asks for it. The snapshot shares the pieces of the pane's text, kept beside the document as it
//   changes; a change copies only the pieces it touches.
// - Large edits go in slice by slice (SlicedEdit), one per turn of the event loop: a paste,
//   deleting a large selection (Delete, Backspace, Cut, or typing over it), and undoing or redoing
//   any step. A paste from another program is read on X11 a piece per turn (SelectionReader).
// - Its lines are never wrapped, so a change of width lays nothing out again (LogLayout).
// - The line that holds the cursor keeps its shaped glyphs, and its direction as found, between
//   changes: Qt would shape a line of 100,000 characters whole several times for each key, paint
//   and blink of the cursor.
#pragma once

#include <QClipboard>
#include <QDateTime>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QString>
#include <QTextCursor>
#include <functional>
#include <optional>
#include <vector>

#include "edit_history.h"
#include "foreign_paste.h"
#include "line_times.h"
#include "log_saver.h"
#include "piece_text.h"
#include "sliced_edit.h"
#include "text_snapshot.h"
#include "time_gutter.h"
#include "turns.h"

namespace logpane {

class LogPane final : public QPlainTextEdit, private Turns::Document {
  Q_OBJECT

 public:
  // Slices of a large edit, in UTF-16 code units: one takes a few milliseconds to apply.
  static constexpr qsizetype kSliceUnits = Turns::kSliceUnits;
  // The most a paste from another program puts in: 16 Mi units, some 30 times a night's log.
  static constexpr qsizetype kPasteLimitUnits = qsizetype{16} * 1024 * 1024;
  // What may have come from another program and wait to go in before the reading is held.
  static constexpr qsizetype kReadAheadUnits = 2 * kSliceUnits;

  explicit LogPane(QWidget* parent = nullptr);

  // Puts `line` on a line of its own at the end of the log, once what came before it is in. The
  // user's cursor and selection stay where they were.
  void AppendLine(const QString& line);

  // Whether an edit of the pane's own, or what came while one went in, is still going in; its
  // slices are on their way through the event loop.
  [[nodiscard]] bool EditsPending() const { return turns_.Pending(); }

  [[nodiscard]] bool CanUndo() const { return history_.CanUndo(); }
  [[nodiscard]] bool CanRedo() const { return history_.CanRedo(); }
  // Take back, or put back, the user's last step; nothing while an edit is going in.
  void Undo();
  void Redo();

  // For tests: a smaller limit on a paste from another program.
  void SetPasteLimit(qsizetype units) { foreignPaste_.SetLimit(units); }

  // The time shown beside line `line` (counted from 0), as milliseconds since 1970; what the
  // gutter shows beside it; whether it marks a new day above it (TimeGutter).
  [[nodiscard]] std::optional<qint64> LineTime(int line) const { return gutter_->LineTime(line); }
  [[nodiscard]] QString TimeLabel(int line) const { return gutter_->TimeLabel(line); }
  [[nodiscard]] bool StartsDay(int line) const { return gutter_->StartsDay(line); }
  // For tests: the time a line appended gets, in place of the wall clock.
  void SetClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
  [[nodiscard]] bool TimesShown() const { return gutter_->Shown(); }
  void ShowTimes(bool shown);

  // Asks for a file, with the file dialog, and writes the log to it once the edits before are in
  // (LogSaver).
  void SaveAs();
  // Asks for the name of a file to save to, suggesting a name for it (no folder: the dialog knows
  // where to start); an empty name when none was chosen.
  using FileDialog = LogSaver::FileDialog;
  void SetFileDialog(FileDialog dialog) { saver_.SetFileDialog(std::move(dialog)); }
  // Whether a save is still being written.
  [[nodiscard]] bool Saving() const { return saver_.Saving(); }

 signals:
  // A save left `fileName` as it was, for `reason` in the system's words.
  void SaveFailed(const QString& fileName, const QString& reason);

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
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // Where the document's changes and the cursor's moves come from now: the user, through Qt's own
  // handling, whose moves end the step being typed; a key or input method typing; the slices of
  // the pane's own edits; or the program's lines, which are no edit of the user's.
  enum class Origin { kUser, kTyping, kSlices, kProgram };

  void FollowChange(int position, int charsRemoved, int charsAdded);
  // Takes back, or puts back, the last step, slice by slice.
  void ApplyStep(EditKind kind);
  void StartJob(EditJob job);
  // The turns' document.
  void ApplySlices(EditJob& job) override;
  [[nodiscard]] bool MoreToCome() const override { return foreignPaste_.Reading(); }
  void Finish(EditJob job) override;
  [[nodiscard]] qsizetype CursorLineUnits() const override { return textCursor().block().length(); }
  // Keeps a copy of `event` to be handled by `handler` after what goes in before it; false when
  // it need not wait.
  template <typename Event>
  bool DeferredWhileWaiting(const Event& event, void (LogPane::*handler)(Event*));
  // The view brought back over the text at `over`, as far as it goes, to show it on the `row`th
  // line as when it was at `then`; how far from there it is now.
  QPoint ShiftToText(const QTextCursor& over, int row, QPoint then);
  // The line of the log that holds `cursor`, counted as the vertical scroll bar counts.
  static int LineOf(const QTextCursor& cursor);
  void AppendNow(const QString& line, qint64 when);
  void Paste(QString text, PieceText pieces);
  void PasteFrom(QClipboard::Mode mode);
  // What arrived of a paste from another program, and its end.
  void TakeArrived(const SlicedEdit::Edit& edit);
  void EndForeignPaste(bool atLimit);
  // Removes a large selection slice by slice for a key or input-method text that edits; false when
  // Qt's own handling is quick enough or it does not edit. Text typed goes in after the removal,
  // in the same step.
  bool RemovedLargeSelectionFor(const QKeyEvent& event);
  // Whether the selection is too large for Qt's own handling to replace or remove at once: it goes
  // slice by slice.
  [[nodiscard]] bool LargeSelection() const;
  void RemoveSelectionInSlices();
  // The selection as one replacement, the cursor left at its start.
  SlicedEdit::Edit TakeSelection();
  // Has the cursor's line keep its glyphs and direction, and the line it left drop them.
  void KeepCursorLineShaped();
  [[nodiscard]] std::vector<TimeGutter::LineInView> LinesInView(int bottom) const;
  // Gives the gutter the room it takes, and its place.
  void PlaceGutter();

  // The document's text as QTextDocument::toRawText() gives it, kept up to date change by change,
  // so that a selection's snapshot is a shared copy rather than a walk over the document, and a
  // change's removed text is known.
  PieceText text_;
  EditHistory history_;
  Turns turns_{*this};
  Origin origin_ = Origin::kUser;
  ForeignPaste foreignPaste_{kPasteLimitUnits};
  // In the line whose glyphs are kept; it follows the edits.
  QTextCursor shapedLine_;
  LineTimes lineTimes_;
  std::function<QDateTime()> clock_ = [] { return QDateTime::currentDateTime(); };
  TimeGutter* gutter_ = nullptr;
  LogSaver saver_{*this, text_, lineTimes_};
};

}  // namespace logpane
