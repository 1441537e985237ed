/*
 * Turns the chunks a SelectionReader delivers into replacements sent out through Arrived, and then
 * signals Ended. Start sets up the state, Take cuts each chunk to the room left, Put spends the
 * target selection on the first piece, and End hands on a held CR before it announces the end.
 */
#include "foreign_paste.h"

#include <algorithm>
#include <utility>

#include "text_slices.h"

namespace logpane {

ForeignPaste::ForeignPaste(qsizetype limitUnits, QObject* parent)
    : QObject(parent), limit_(limitUnits) {
  connect(&reader_, &SelectionReader::Chunk, this, &ForeignPaste::Take);
  connect(&reader_, &SelectionReader::Finished, this, [this] { End(false); });
  connect(&reader_, &SelectionReader::Failed, this, [this] { End(false); });
}

bool ForeignPaste::Start(QClipboard::Mode mode, const QTextCursor& target) {
  if (!reader_.Start(mode)) {
    return false;
  }
  reading_ = true;
  target_ = target;
  heldBack_.clear();
  read_ = 0;
  return true;
}

void ForeignPaste::Stop() {
  if (reading_) {
    reader_.Cancel();
    End(false);
  }
}

void ForeignPaste::Take(const QString& text) {
  QString piece = std::exchange(heldBack_, {}) + text;
  // SetLimit may have put the limit below what was already read; the room is then 0, where a
  // negative number cast to size_t would become huge.
  const PieceCut cut =
      CutReadPiece({QStringView(piece).utf16(), static_cast<std::size_t>(piece.size())},
                   static_cast<std::size_t>(std::max<qsizetype>(0, limit_ - read_)));
  if (cut.holdLast) {
    heldBack_ = piece.back();
  }
  piece.truncate(static_cast<qsizetype>(cut.take));
  read_ += piece.size();
  if (!piece.isEmpty()) {
    Put(std::move(piece));
  }
  if (cut.atLimit) {
    reader_.Cancel();
    End(true);
  }
}

void ForeignPaste::Put(QString text) {
  SlicedEdit::Edit edit{.position = SlicedEdit::kAfterLast,
                        .remove = 0,
                        .insert = std::move(text),
                        .pieces = PieceText()};
  // A paste that delivers no text never gets here, so the selection it was made on stays.
  if (!target_.isNull()) {
    edit.position = target_.selectionStart();
    edit.remove = target_.selectionEnd() - edit.position;
    target_ = {};
  }
  emit Arrived(edit);
}

void ForeignPaste::End(bool atLimit) {
  // A CR held back for a LF that never came is the text's last character.
  if (!heldBack_.isEmpty()) {
    Put(std::exchange(heldBack_, {}));
  }
  // Cleared before the signal; done after it, this would undo a Start made from a slot of Ended.
  reading_ = false;
  emit Ended(atLimit);
}

}  // namespace logpane
