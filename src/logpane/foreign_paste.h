// ForeignPaste: a paste from another program, read as it arrives (SelectionReader) and handed on to
// the log pane as replacements of its text: the first replaces the selection the paste was made
// on, and each one after goes in where the one before ends. What goes in stops at a limit, never
// inside a character; a CR at the end of a piece waits for the next, so that a CR LF split between
// two pieces goes in as one line break (CutReadPiece).
#pragma once

#include <QClipboard>
#include <QObject>
#include <QTextCursor>

#include "selection_reader.h"
#include "sliced_edit.h"

namespace logpane {

class ForeignPaste final : public QObject {
  Q_OBJECT

 public:
  explicit ForeignPaste(qsizetype limitUnits, QObject* parent = nullptr);

  // Starts reading the selection `mode` for a paste over `target`'s selection. False where it
  // cannot be read so (text this program offers itself, or a platform the reader does not know).
  bool Start(QClipboard::Mode mode, const QTextCursor& target);
  // From Start to Ended.
  [[nodiscard]] bool Reading() const { return reading_; }
  // Ends the paste at what has arrived.
  void Stop();
  // Holds the reading while more has arrived than can go in for now, and carries it on.
  void Pause() { reader_.Pause(); }
  void Resume() { reader_.Resume(); }
  void SetLimit(qsizetype units) { limit_ = units; }
  [[nodiscard]] qsizetype Limit() const { return limit_; }

 signals:
  // The next replacement, in order. Its position is the target's for the first, and
  // SlicedEdit::kAfterLast for the rest.
  void Arrived(const SlicedEdit::Edit& edit);
  // The paste is over: its text is all there, the reading failed or was stopped, or it reached the
  // limit.
  void Ended(bool atLimit);

 private:
  void Take(const QString& text);
  void Put(QString text);
  void End(bool atLimit);

  SelectionReader reader_;
  qsizetype limit_;
  bool reading_ = false;
  // Until the first replacement: the selection it replaces, followed through the edits meanwhile.
  QTextCursor target_;
  // A CR at the end of the last piece, waiting for what follows it.
  QString heldBack_;
  // Units handed on so far.
  qsizetype read_ = 0;
};

}  // namespace logpane
