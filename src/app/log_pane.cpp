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

// A selection as it stood when it was made: a shared copy of the pane's text and the span within
// it. The text is cut out, and turned into bytes by Qt, only when someone reads it.
class TextSnapshot final : public QMimeData {
 public:
  TextSnapshot(QString text, qsizetype from, qsizetype to)
      : text_(std::move(text)),
        from_(std::clamp<qsizetype>(from, 0, text_.size())),
        to_(std::clamp<qsizetype>(to, from_, text_.size())) {}

  [[nodiscard]] QStringList formats() const override { return {PlainTextFormat()}; }
  [[nodiscard]] bool hasFormat(const QString& mimeType) const override {
    return mimeType == PlainTextFormat();
  }

 protected:
  [[nodiscard]] QVariant retrieveData(const QString& mimeType, QMetaType /*type*/) const override {
    if (mimeType != PlainTextFormat()) {
      return {};
    }
    if (from_ == 0 && to_ == text_.size()) {
      return text_;
    }
    return text_.sliced(from_, to_ - from_);
  }

 private:
  QString text_;
  qsizetype from_;
  qsizetype to_;
};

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

LogPane::LogPane(QWidget* parent) : QPlainTextEdit(parent), text_(toPlainText()) {
  setLineWrapMode(NoWrap);
  connect(document(), &QTextDocument::contentsChange, this, &LogPane::FollowChange);
  sliceTimer_.setInterval(0);
  connect(&sliceTimer_, &QTimer::timeout, this, &LogPane::InsertNextSlice);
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
  const qsizetype removed =
      std::min<qsizetype>(charsRemoved, std::max<qsizetype>(0, text_.size() - position));
  const qsizetype added =
      std::min<qsizetype>(charsAdded, std::max<qsizetype>(0, length - position));
  if (position > text_.size() || text_.size() - removed + added != length) {
    text_ = toPlainText();
    return;
  }
  QTextCursor span(document());
  span.setPosition(position);
  span.setPosition(position + static_cast<int>(added), QTextCursor::KeepAnchor);
  QString piece = span.selectedText();
  MakePlain(piece);
  text_.replace(position, removed, piece);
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
