#include "log_pane.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QResizeEvent>
#include <QStringList>
#include <QTextDocument>
#include <QVariant>
#include <algorithm>
#include <string_view>
#include <utility>

#include "text_slices.h"

namespace {

const QString& PlainTextFormat() {
  static const QString format = QStringLiteral("text/plain");
  return format;
}

// The units of a string, without a copy.
std::u16string_view Utf16(const QString& text) {
  return {QStringView(text).utf16(), static_cast<std::size_t>(text.size())};
}

// The document's own separators and spaces as toPlainText() gives them, one character for one.
void MakePlain(QString& text) {
  for (QChar& unit : text) {
    switch (unit.unicode()) {
      case QChar::ParagraphSeparator:
      case QChar::LineSeparator:
      case 0xFDD0:  // the start of a frame
      case 0xFDD1:  // the end of a frame
        unit = u'\n';
        break;
      case QChar::Nbsp:
        unit = u' ';
        break;
      default:
        break;
    }
  }
}

}  // namespace

TextSnapshot::TextSnapshot(PieceText text, qsizetype from, qsizetype to)
    : text_(std::move(text)),
      from_(std::clamp<qsizetype>(from, 0, static_cast<qsizetype>(text_.size()))),
      to_(std::clamp<qsizetype>(to, from_, static_cast<qsizetype>(text_.size()))) {}

QStringList TextSnapshot::formats() const {
  return {PlainTextFormat()};
}

bool TextSnapshot::hasFormat(const QString& mimeType) const {
  return mimeType == PlainTextFormat();
}

QVariant TextSnapshot::retrieveData(const QString& mimeType, QMetaType /*type*/) const {
  if (mimeType != PlainTextFormat()) {
    return {};
  }
  QString text;
  text.reserve(to_ - from_);
  text_.ForEachPiece(static_cast<std::size_t>(from_), static_cast<std::size_t>(to_ - from_),
                     [&text](std::u16string_view piece) { text.append(QStringView(piece)); });
  return text;
}

LogPane::LogPane(QWidget* parent) : QPlainTextEdit(parent) {
  text_.Append(Utf16(toPlainText()));
  setLineWrapMode(NoWrap);
  connect(document(), &QTextDocument::contentsChange, this, &LogPane::FollowChange);
  sliceTimer_.setInterval(0);
  connect(&sliceTimer_, &QTimer::timeout, this, &LogPane::InsertNextSlice);
}

const TextSnapshot* LogPane::OwnSnapshot(const QMimeData* source) {
  return qobject_cast<const TextSnapshot*>(source);
}

QMimeData* LogPane::createMimeDataFromSelection() const {
  const QTextCursor cursor = textCursor();
  return new TextSnapshot(text_, cursor.selectionStart(), cursor.selectionEnd());
}

void LogPane::insertFromMimeData(const QMimeData* source) {
  if (source == nullptr || !source->hasText()) {
    QPlainTextEdit::insertFromMimeData(source);
    return;
  }
  QString text = source->text();
  if (!Pasting() && text.size() <= kSliceUnits) {
    QPlainTextEdit::insertFromMimeData(source);
    return;
  }
  pastes_.push_back({.text = std::move(text), .next = 0, .cursor = textCursor()});
  if (pastes_.size() == 1) {
    // The first slice goes in at once, as a paste would; the rest follow turn by turn.
    InsertNextSlice();
  }
}

void LogPane::InsertNextSlice() {
  Paste& paste = pastes_.front();
  const std::u16string_view text(QStringView(paste.text).utf16(),
                                 static_cast<std::size_t>(paste.text.size()));
  const auto end =
      static_cast<qsizetype>(NextSliceEnd(text, static_cast<std::size_t>(paste.next), kSliceUnits));
  // The view follows the paste unless the user has put the cursor elsewhere meanwhile.
  const bool follow = textCursor().position() == paste.cursor.position();
  if (paste.next == 0) {
    paste.cursor.beginEditBlock();
    paste.cursor.removeSelectedText();
  } else {
    // Every slice joins the first one's step, so that one undo takes the whole paste back.
    paste.cursor.joinPreviousEditBlock();
  }
  paste.cursor.insertText(paste.text.sliced(paste.next, end - paste.next));
  paste.cursor.endEditBlock();
  paste.next = end;
  if (follow) {
    ensureCursorVisible();
  }

  if (paste.next < paste.text.size()) {
    sliceTimer_.start();
    return;
  }
  pastes_.pop_front();
  if (Pasting()) {
    sliceTimer_.start();
    return;
  }
  sliceTimer_.stop();
  ReplayDeferred();
}

void LogPane::ReplayDeferred() {
  // A replayed paste may start slicing again; what is left then waits for it in turn.
  while (!Pasting() && !deferred_.empty()) {
    const std::unique_ptr<QEvent> event = std::move(deferred_.front());
    deferred_.pop_front();
    if (event->type() == QEvent::KeyPress) {
      keyPressEvent(static_cast<QKeyEvent*>(event.get()));
    } else {
      inputMethodEvent(static_cast<QInputMethodEvent*>(event.get()));
    }
  }
}

void LogPane::FollowChange(int position, int charsRemoved, int charsAdded) {
  const qsizetype length = document()->characterCount() - 1;
  // A change is sometimes reported as reaching the separator after the last line, which is not
  // text; what lies beyond the end, before or after the change, is left out.
  const auto size = static_cast<qsizetype>(text_.size());
  const qsizetype removed =
      std::min<qsizetype>(charsRemoved, std::max<qsizetype>(0, size - position));
  const qsizetype added =
      std::min<qsizetype>(charsAdded, std::max<qsizetype>(0, length - position));
  if (position > size || size - removed + added != length) {
    text_.Replace(0, text_.size(), Utf16(toPlainText()));
    return;
  }
  QTextCursor span(document());
  span.setPosition(position);
  span.setPosition(position + static_cast<int>(added), QTextCursor::KeepAnchor);
  QString piece = span.selectedText();
  MakePlain(piece);
  text_.Replace(static_cast<std::size_t>(position), static_cast<std::size_t>(removed),
                Utf16(piece));
}

void LogPane::resizeEvent(QResizeEvent* event) {
  if (lineWrapMode() != NoWrap) {
    QPlainTextEdit::resizeEvent(event);
    return;
  }
  // Unwrapped, no line depends on the width: a new one only sets the scroll bars again, which the
  // layout's size change does. Qt's own handler would lay out every line anew. The layout's size
  // is its widest line's as soon as it has laid out its first line.
  QAbstractScrollArea::resizeEvent(event);
  QAbstractTextDocumentLayout& layout = *document()->documentLayout();
  emit layout.documentSizeChanged(layout.documentSize());
}

bool LogPane::DeferredWhilePasting(const QEvent& event) {
  if (!Pasting()) {
    return false;
  }
  deferred_.emplace_back(event.clone());
  return true;
}

void LogPane::keyPressEvent(QKeyEvent* event) {
  if (DeferredWhilePasting(*event)) {
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void LogPane::inputMethodEvent(QInputMethodEvent* event) {
  if (DeferredWhilePasting(*event)) {
    event->accept();
    return;
  }
  QPlainTextEdit::inputMethodEvent(event);
}

// While a paste goes in, the menu's edits and a drop would cut into its one step of undo: the
// menu stays shut and a drag finds no place to drop.
void LogPane::contextMenuEvent(QContextMenuEvent* event) {
  if (Pasting()) {
    event->accept();
    return;
  }
  QPlainTextEdit::contextMenuEvent(event);
}

void LogPane::dragEnterEvent(QDragEnterEvent* event) {
  Pasting() ? event->ignore() : QPlainTextEdit::dragEnterEvent(event);
}

void LogPane::dragMoveEvent(QDragMoveEvent* event) {
  Pasting() ? event->ignore() : QPlainTextEdit::dragMoveEvent(event);
}

void LogPane::dropEvent(QDropEvent* event) {
  Pasting() ? event->ignore() : QPlainTextEdit::dropEvent(event);
}
