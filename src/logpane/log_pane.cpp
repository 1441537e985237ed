#include "log_pane.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFont>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVariant>
#include <algorithm>
#include <string_view>
#include <utility>

#include "log_layout.h"
#include "selection_server.h"
#include "text_slices.h"

namespace {

// A key that puts text in, as Qt's text edit takes it: what it does to a selection is to
// replace it.
bool TypesText(const QKeyEvent& event) {
  if (event.matches(QKeySequence::InsertParagraphSeparator) ||
      event.matches(QKeySequence::InsertLineSeparator)) {
    return true;
  }
  const QString text = event.text();
  if (text.isEmpty()) {
    return false;
  }
  const QChar first = text.front();
  if (first.category() == QChar::Other_Format) {
    return true;
  }
  if (event.modifiers() == Qt::ControlModifier ||
      event.modifiers() == (Qt::ShiftModifier | Qt::ControlModifier)) {
    return false;
  }
  return first.isPrint() || first.category() == QChar::Other_PrivateUse ||
         first.isHighSurrogate() || first == u'\t';
}

// A key whose whole effect on a selection is to remove it.
bool RemovesSelection(const QKeyEvent& event) {
  return event.matches(QKeySequence::Delete) || event.matches(QKeySequence::Backspace) ||
         event.matches(QKeySequence::DeleteStartOfWord) ||
         event.matches(QKeySequence::DeleteEndOfWord) ||
         (event.key() == Qt::Key_Backspace &&
          (event.modifiers() & ~(Qt::ShiftModifier | Qt::GroupSwitchModifier)) == 0);
}

// The units of a string, without a copy.
std::u16string_view Utf16(const QString& text) {
  return {QStringView(text).utf16(), static_cast<std::size_t>(text.size())};
}

QString ToQString(std::u16string_view units) {
  return QStringView(units.data(), static_cast<qsizetype>(units.size())).toString();
}

}  // namespace

LogPane::LogPane(QWidget* parent) : QPlainTextEdit(parent) {
  auto* log = new QTextDocument(this);
  log->setDocumentLayout(new LogLayout(log));
  setDocument(log);
  text_.Append(Utf16(document()->toRawText()));
  setLineWrapMode(NoWrap);
  // The font's glyphs one for one where the font and script need no shaping: Qt shapes a line
  // whole at every change to it, which for a line of 100,000 characters takes tens of
  // milliseconds with shaping and a few without.
  QFont unshaped;
  unshaped.setStyleStrategy(QFont::PreferNoShaping);
  setFont(unshaped);
  // The pane keeps its own history, which it can apply back slice by slice.
  document()->setUndoRedoEnabled(false);
  connect(document(), &QTextDocument::contentsChange, this, &LogPane::FollowChange);
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, &LogPane::KeepCursorLineShaped);
  connect(document(), &QTextDocument::contentsChanged, this, &LogPane::KeepCursorLineShaped);
  sliceTimer_.setInterval(0);
  connect(&sliceTimer_, &QTimer::timeout, this, &LogPane::ApplyNextSlice);
  connect(&reader_, &SelectionReader::Chunk, this, &LogPane::TakeReadPiece);
  connect(&reader_, &SelectionReader::Finished, this, &LogPane::EndReading);
  connect(&reader_, &SelectionReader::Failed, this, &LogPane::EndReading);
  SelectionServer::Install();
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
  const QTextCursor cursor = textCursor();
  Paste paste{.text = {}, .pieces = PieceText(), .cursor = cursor, .read = {}};
  TakeText(*source, paste);
  const qsizetype size = paste.text.size() + static_cast<qsizetype>(paste.pieces.size());
  if (!Busy() && size + cursor.selectionEnd() - cursor.selectionStart() <= kSliceUnits) {
    QPlainTextEdit::insertFromMimeData(source);
    return;
  }
  pastes_.push_back(std::move(paste));
  StartNextPaste();
}

void LogPane::TakeText(const QMimeData& source, Paste& paste) {
  if (const TextSnapshot* own = TextSnapshot::Of(&source)) {
    // The pane's own copy: its pieces, cut to the span, with nothing copied but the ends.
    paste.pieces = own->Text();
    paste.pieces.Replace(static_cast<std::size_t>(own->To()),
                         paste.pieces.size() - static_cast<std::size_t>(own->To()), {});
    paste.pieces.Replace(0, static_cast<std::size_t>(own->From()), {});
  } else {
    paste.text = source.text();
  }
}

void LogPane::PasteFrom(QClipboard::Mode mode) {
  if (isReadOnly()) {
    return;
  }
  pastes_.push_back({.text = {}, .pieces = PieceText(), .cursor = textCursor(), .read = mode});
  StartNextPaste();
}

void LogPane::StartNextPaste() {
  while (!job_.has_value() && !pastes_.empty()) {
    Paste paste = std::move(pastes_.front());
    pastes_.pop_front();
    Job job;
    // The view follows the paste unless the user puts the cursor elsewhere meanwhile.
    job.followCursor = true;
    if (paste.read.has_value()) {
      if (reader_.Start(*paste.read)) {
        job.reading = true;
        job.target = paste.cursor;
        job_ = std::move(job);
        return;
      }
      // Text this program offers itself, or a platform the reader does not know.
      const QMimeData* source = QGuiApplication::clipboard()->mimeData(*paste.read);
      if (source == nullptr || !source->hasText()) {
        continue;
      }
      TakeText(*source, paste);
    }
    const int start = paste.cursor.selectionStart();
    job.edits.push_back({.position = start,
                         .remove = paste.cursor.selectionEnd() - start,
                         .insert = std::move(paste.text),
                         .pieces = std::move(paste.pieces)});
    StartJob(std::move(job));
  }
}

void LogPane::TakeReadPiece(const QString& text) {
  Job& job = *job_;
  QString piece = job.heldBack + text;
  job.heldBack.clear();
  if (piece.endsWith(u'\r')) {
    job.heldBack = piece.back();
    piece.chop(1);
  }
  PushReadPiece(std::move(piece));
}

void LogPane::PushReadPiece(QString piece) {
  Job& job = *job_;
  if (job.target.isNull()) {
    job.edits.push_back(
        {.position = -1, .remove = 0, .insert = std::move(piece), .pieces = PieceText()});
  } else {
    const int start = job.target.selectionStart();
    job.edits.push_back({.position = start,
                         .remove = job.target.selectionEnd() - start,
                         .insert = std::move(piece),
                         .pieces = PieceText()});
    job.target = {};
  }
  if (!sliceTimer_.isActive()) {
    sliceTimer_.start();
  }
}

void LogPane::EndReading() {
  Job& job = *job_;
  // A CR held back for a LF that never came is the text's last character.
  if (!job.heldBack.isEmpty()) {
    PushReadPiece(std::exchange(job.heldBack, {}));
  }
  job.reading = false;
  if (!sliceTimer_.isActive()) {
    sliceTimer_.start();
  }
}

void LogPane::Undo() {
  if (Busy() || undo_.empty()) {
    return;
  }
  Job job;
  job.kind = JobKind::kUndo;
  job.step = std::move(undo_.back());
  undo_.pop_back();
  for (auto change = job.step.changes.rbegin(); change != job.step.changes.rend(); ++change) {
    job.edits.push_back({.position = change->position,
                         .remove = change->added.size(),
                         .insert = change->removed,
                         .pieces = PieceText()});
  }
  StartJob(std::move(job));
}

void LogPane::Redo() {
  if (Busy() || redo_.empty()) {
    return;
  }
  Job job;
  job.kind = JobKind::kRedo;
  job.step = std::move(redo_.back());
  redo_.pop_back();
  for (const Change& change : job.step.changes) {
    job.edits.push_back({.position = change.position,
                         .remove = change.removed.size(),
                         .insert = change.added,
                         .pieces = PieceText()});
  }
  StartJob(std::move(job));
}

void LogPane::RemoveSelectionInSlices(bool joinNextKey) {
  const QTextCursor cursor = textCursor();
  Job job;
  job.joinNextKey = joinNextKey;
  job.edits.push_back({.position = cursor.selectionStart(),
                       .remove = cursor.selectionEnd() - cursor.selectionStart(),
                       .insert = {},
                       .pieces = PieceText()});
  StartJob(std::move(job));
}

void LogPane::StartJob(Job job) {
  job_ = std::move(job);
  // The first slice goes in at once, as the edit would; the rest follow turn by turn.
  ApplyNextSlice();
}

void LogPane::ApplyNextSlice() {
  Job& job = *job_;
  const auto front = [&job]() -> Edit& {
    Edit& edit = job.edits.front();
    if (edit.position < 0) {
      edit.position = job.end;
    }
    return edit;
  };
  const bool follow = job.followCursor && !job.edits.empty() &&
                      textCursor().position() == (job.inserted == 0 ? front().position : job.at);
  qsizetype budget = kSliceUnits;
  applying_ = true;
  while (budget > 0 && !job.edits.empty()) {
    Edit& edit = front();
    QTextCursor cursor(document());
    if (edit.remove > 0) {
      qsizetype count = std::min(edit.remove, budget);
      // Never between the halves of a surrogate pair.
      if (count < edit.remove &&
          QChar::isHighSurrogate(
              text_.Mid(static_cast<std::size_t>(edit.position + count - 1), 1).front())) {
        count += count > 1 ? -1 : 1;
      }
      // In an edit block a cursor's move lays nothing out; outside one, the first move into a
      // part of the log not yet laid out can take a fifth of a second.
      cursor.beginEditBlock();
      cursor.setPosition(edit.position);
      cursor.setPosition(edit.position + static_cast<int>(count), QTextCursor::KeepAnchor);
      cursor.removeSelectedText();
      cursor.endEditBlock();
      edit.remove -= count;
      budget -= count;
      continue;
    }
    if (job.inserted == 0) {
      job.at = edit.position;
    }
    const auto total =
        edit.insert.isEmpty() ? static_cast<qsizetype>(edit.pieces.size()) : edit.insert.size();
    if (job.inserted < total) {
      // What may go in this turn, and one unit more to tell whether a cut splits anything.
      const auto reach = static_cast<std::size_t>(std::min(budget + 1, total - job.inserted));
      const std::u16string fromPieces =
          edit.insert.isEmpty() ? edit.pieces.Mid(static_cast<std::size_t>(job.inserted), reach)
                                : std::u16string();
      const std::u16string_view window =
          edit.insert.isEmpty()
              ? std::u16string_view(fromPieces)
              : Utf16(edit.insert).substr(static_cast<std::size_t>(job.inserted), reach);
      const std::size_t end = NextSliceEnd(window, 0, static_cast<std::size_t>(budget));
      // A CR LF becomes one line break, so the text's length is not the document's.
      cursor.beginEditBlock();
      cursor.setPosition(job.at);
      cursor.insertText(ToQString(window.substr(0, end)));
      cursor.endEditBlock();
      job.at = cursor.position();
      budget -= static_cast<qsizetype>(end);
      job.inserted += static_cast<qsizetype>(end);
      continue;
    }
    job.end = job.at;
    job.edits.pop_front();
    job.inserted = 0;
  }
  applying_ = false;
  if (follow) {
    ensureCursorVisible();
  }
  if (!job.edits.empty()) {
    sliceTimer_.start();
  } else if (!job.reading) {
    FinishJob();
  }
}

void LogPane::FinishJob() {
  sliceTimer_.stop();
  Job job = std::move(*job_);
  job_.reset();
  if (!job.lost) {
    if (job.kind == JobKind::kEdit || job.othersChanged) {
      // Anything else that changed the text meanwhile is kept in the same step, in order, so
      // that the step undoes exactly.
      if (!job.made.changes.empty()) {
        redo_.clear();
        undo_.push_back(std::move(job.made));
      }
    } else {
      (job.kind == JobKind::kUndo ? redo_ : undo_).push_back(std::move(job.step));
    }
  }
  if (job.kind != JobKind::kEdit) {
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::min(job.end, static_cast<int>(text_.size())));
    setTextCursor(cursor);
    ensureCursorVisible();
  }
  joinNext_ = job.joinNextKey;
  StartNextPaste();
  ReplayDeferred();
}

void LogPane::ReplayDeferred() {
  // A replayed edit may start slicing again; what is left then waits for it in turn.
  while (!Busy() && !deferred_.empty()) {
    const std::unique_ptr<QEvent> event = std::move(deferred_.front());
    deferred_.pop_front();
    if (event->type() == QEvent::KeyPress) {
      keyPressEvent(static_cast<QKeyEvent*>(event.get()));
    } else {
      inputMethodEvent(static_cast<QInputMethodEvent*>(event.get()));
    }
    joinNext_ = false;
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
    // What changed cannot be told, so nothing before it can be undone exactly any more.
    text_.Replace(0, text_.size(), Utf16(document()->toRawText()));
    undo_.clear();
    redo_.clear();
    if (job_.has_value()) {
      job_->lost = true;
    }
    return;
  }
  QTextCursor span(document());
  span.setPosition(position);
  span.setPosition(position + static_cast<int>(added), QTextCursor::KeepAnchor);
  Change change{.position = position,
                .removed = ToQString(text_.Mid(static_cast<std::size_t>(position),
                                               static_cast<std::size_t>(removed))),
                .added = span.selectedText()};
  text_.Replace(static_cast<std::size_t>(position), static_cast<std::size_t>(removed),
                Utf16(change.added));
  if (!change.removed.isEmpty() || !change.added.isEmpty()) {
    Record(std::move(change));
  }
}

void LogPane::Record(Change change) {
  if (job_.has_value()) {
    job_->othersChanged = job_->othersChanged || !applying_;
    job_->made.changes.push_back(std::move(change));
    return;
  }
  redo_.clear();
  if (joinNext_ && !undo_.empty()) {
    undo_.back().changes.push_back(std::move(change));
    return;
  }
  // Characters typed or deleted one after another make one step, until a line ends.
  const bool typed = typing_ && change.removed.isEmpty() != change.added.isEmpty() &&
                     !change.added.contains(QChar::ParagraphSeparator);
  if (typed && !undo_.empty() && undo_.back().typing) {
    Change& last = undo_.back().changes.back();
    if (last.removed.isEmpty() && change.removed.isEmpty() &&
        change.position == last.position + last.added.size()) {
      last.added += change.added;
      return;
    }
    if (last.added.isEmpty() && change.added.isEmpty() && change.position == last.position) {
      last.removed += change.removed;
      return;
    }
    if (last.added.isEmpty() && change.added.isEmpty() &&
        change.position + change.removed.size() == last.position) {
      last.removed.prepend(change.removed);
      last.position = change.position;
      return;
    }
  }
  undo_.push_back({.changes = {std::move(change)}, .typing = typed});
}

void LogPane::resizeEvent(QResizeEvent* event) {
  // No line depends on the width (LogLayout never wraps): a new one only sets the scroll bars
  // again, which the layout's size change does. Qt's own handler would lay out every line anew.
  QAbstractScrollArea::resizeEvent(event);
  QAbstractTextDocumentLayout& layout = *document()->documentLayout();
  emit layout.documentSizeChanged(layout.documentSize());
}

void LogPane::KeepCursorLineShaped() {
  const QTextBlock line = textCursor().block();
  // The cursor has no place while the pane's text is being replaced.
  if (!line.isValid()) {
    return;
  }
  QTextLayout& layout = *line.layout();
  // Set each time: the line kept before may have been removed, and the cursor kept in it moved on.
  layout.setCacheEnabled(true);
  // Left automatic, the direction is found afresh from the line's first strong character each
  // time the cursor's place is asked: on a long line of numbers alone, a walk over all of it. It
  // is fixed here as Qt finds it, until the next layout of the line makes it automatic again.
  QTextOption option = layout.textOption();
  if (option.textDirection() == Qt::LayoutDirectionAuto) {
    QString text = line.text();
    if (!layout.preeditAreaText().isEmpty()) {
      text.insert(layout.preeditAreaPosition(), layout.preeditAreaText());
    }
    option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
  }
  const QTextBlock kept = shapedLine_.block();
  if (kept == line) {
    return;
  }
  // The line left drops its glyphs at its next layout or paint.
  if (kept.isValid()) {
    kept.layout()->setCacheEnabled(false);
    kept.layout()->setTextOption(document()->defaultTextOption());
  }
  shapedLine_ = QTextCursor(line);
}

bool LogPane::DeferredWhileBusy(const QEvent& event) {
  if (!Busy()) {
    return false;
  }
  deferred_.emplace_back(event.clone());
  return true;
}

bool LogPane::RemovedLargeSelectionFor(const QKeyEvent& event) {
  const QTextCursor cursor = textCursor();
  if (isReadOnly() || cursor.selectionEnd() - cursor.selectionStart() <= kSliceUnits) {
    return false;
  }
  const bool typesText = TypesText(event);
  if (!typesText && !RemovesSelection(event) && !event.matches(QKeySequence::Cut)) {
    return false;
  }
  if (event.matches(QKeySequence::Cut)) {
    copy();
  }
  if (typesText) {
    // The key follows the removal, in the same step.
    deferred_.emplace_front(event.clone());
  }
  RemoveSelectionInSlices(typesText);
  return true;
}

void LogPane::keyPressEvent(QKeyEvent* event) {
  if (DeferredWhileBusy(*event)) {
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
    event->matches(QKeySequence::Undo) ? Undo() : Redo();
    event->accept();
    return;
  }
  if (RemovedLargeSelectionFor(*event)) {
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Paste)) {
    // Shift+Ctrl+Insert pastes the selection, as in Qt's own text edit.
    const bool selection =
        QGuiApplication::clipboard()->supportsSelection() &&
        event->keyCombination() ==
            QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Insert);
    PasteFrom(selection ? QClipboard::Selection : QClipboard::Clipboard);
    event->accept();
    return;
  }
  typing_ = !event->matches(QKeySequence::Cut);
  QPlainTextEdit::keyPressEvent(event);
  typing_ = false;
}

void LogPane::inputMethodEvent(QInputMethodEvent* event) {
  if (DeferredWhileBusy(*event)) {
    event->accept();
    return;
  }
  typing_ = true;
  QPlainTextEdit::inputMethodEvent(event);
  typing_ = false;
}

// While an edit goes in, the menu's edits and a drop would cut into it: the menu stays shut and a
// drag finds no place to drop. Otherwise the menu's undo and redo are the pane's, and its cut and
// delete of a large selection go in slices.
void LogPane::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  if (Busy()) {
    return;
  }
  QMenu* menu = createStandardContextMenu(event->pos());
  const QTextCursor cursor = textCursor();
  const bool large = !isReadOnly() && cursor.selectionEnd() - cursor.selectionStart() > kSliceUnits;
  for (QAction* action : menu->actions()) {
    const QString name = action->objectName();
    const auto take = [&](bool enabled, auto handler) {
      disconnect(action, &QAction::triggered, nullptr, nullptr);
      action->setEnabled(enabled);
      connect(action, &QAction::triggered, this, handler);
    };
    if (name == QLatin1String("edit-undo")) {
      take(CanUndo(), [this] { Undo(); });
    } else if (name == QLatin1String("edit-redo")) {
      take(CanRedo(), [this] { Redo(); });
    } else if (name == QLatin1String("edit-paste")) {
      take(action->isEnabled(), [this] { PasteFrom(QClipboard::Clipboard); });
    } else if (large && name == QLatin1String("edit-cut")) {
      take(true, [this] {
        copy();
        RemoveSelectionInSlices();
      });
    } else if (large && name == QLatin1String("edit-delete")) {
      take(true, [this] { RemoveSelectionInSlices(); });
    }
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void LogPane::dragEnterEvent(QDragEnterEvent* event) {
  Busy() ? event->ignore() : QPlainTextEdit::dragEnterEvent(event);
}

void LogPane::dragMoveEvent(QDragMoveEvent* event) {
  Busy() ? event->ignore() : QPlainTextEdit::dragMoveEvent(event);
}

// The middle button pastes the selection where it is let go, as in Qt's own text edit.
void LogPane::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::MiddleButton || isReadOnly() ||
      !QGuiApplication::clipboard()->supportsSelection()) {
    QPlainTextEdit::mouseReleaseEvent(event);
    return;
  }
  event->accept();
  setTextCursor(cursorForPosition(event->position().toPoint()));
  PasteFrom(QClipboard::Selection);
}

void LogPane::dropEvent(QDropEvent* event) {
  Busy() ? event->ignore() : QPlainTextEdit::dropEvent(event);
}
