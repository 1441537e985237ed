#include "log_pane.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFont>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include "log_layout.h"
#include "selection_server.h"

namespace logpane {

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

// A key that deletes: where there is a selection, its whole effect is to remove it.
bool DeletesText(const QKeyEvent& event) {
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
  // A move of the cursor, or a change of the selection, of the user's own ends the step being
  // typed.
  const auto endTyping = [this] {
    if (origin_ == Origin::kUser) {
      history_.EndTyping();
    }
  };
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, endTyping);
  connect(this, &QPlainTextEdit::selectionChanged, this, endTyping);
  connect(&foreignPaste_, &ForeignPaste::Arrived, this, &LogPane::TakeArrived);
  connect(&foreignPaste_, &ForeignPaste::Ended, this, &LogPane::EndForeignPaste);
  SelectionServer::Install();
  gutter_ = new TimeGutter(*this, lineTimes_, [this](int bottom) { return LinesInView(bottom); });
  PlaceGutter();
  connect(&saver_, &LogSaver::SaveFailed, this, &LogPane::SaveFailed);
}

void LogPane::AppendLine(const QString& line) {
  // The time it was written, also where it waits for an edit.
  const qint64 when = clock_().toMSecsSinceEpoch();
  if (turns_.MustWait()) {
    turns_.Defer([this, line, when] { AppendNow(line, when); });
    return;
  }
  AppendNow(line, when);
}

void LogPane::AppendNow(const QString& line, qint64 when) {
  history_.EndTyping();
  const QTextCursor user = textCursor();
  const int anchor = user.anchor();
  const int position = user.position();
  QTextCursor end(document());
  end.movePosition(QTextCursor::End);
  const Origin origin = std::exchange(origin_, Origin::kProgram);
  end.beginEditBlock();
  // A line of its own, also in an empty log that an undo or redo may fill again, so that what it
  // puts back goes before the line's break rather than onto the line.
  if (!document()->isEmpty() || CanUndo() || CanRedo()) {
    end.insertBlock();
  }
  const int start = end.position();
  end.insertText(line);
  end.endEditBlock();
  if (!line.isEmpty()) {
    lineTimes_.Add(start, when);
  }
  origin_ = origin;
  // A cursor at the end would have moved on past the line, and the next key onto it.
  QTextCursor moved = textCursor();
  if (moved.anchor() != anchor || moved.position() != position) {
    moved.setPosition(anchor);
    moved.setPosition(position, QTextCursor::KeepAnchor);
    setTextCursor(moved);
  }
  // The log follows its end, also where the user had scrolled away from it.
  QScrollBar& scrollBar = *verticalScrollBar();
  scrollBar.setValue(scrollBar.maximum());
}

QMimeData* LogPane::createMimeDataFromSelection() const {
  const QTextCursor cursor = textCursor();
  return new TextSnapshot(text_, cursor.selectionStart(), cursor.selectionEnd());
}

void LogPane::insertFromMimeData(const QMimeData* source) {
  if (source == nullptr || !source->hasText() || isReadOnly()) {
    QPlainTextEdit::insertFromMimeData(source);
    return;
  }
  // The pane's own copy goes in as it stands, pieces and all; other text as plain text.
  const TextSnapshot* own = TextSnapshot::Of(source);
  QString text = own == nullptr ? source->text() : QString();
  PieceText pieces = own == nullptr ? PieceText() : own->Span();
  if (turns_.MustWait()) {
    turns_.Defer(
        [this, text = std::move(text), pieces = std::move(pieces)] { Paste(text, pieces); });
    return;
  }
  Paste(std::move(text), std::move(pieces));
}

SlicedEdit::Edit LogPane::TakeSelection() {
  QTextCursor cursor = textCursor();
  const int start = cursor.selectionStart();
  const int end = cursor.selectionEnd();
  // The edit replaces the selection, which is gone from then on: the cursor waits where the
  // replacement goes, and follows what goes in there.
  if (cursor.hasSelection()) {
    cursor.setPosition(start);
    setTextCursor(cursor);
  }
  return {.position = start, .remove = end - start, .insert = {}, .pieces = PieceText()};
}

void LogPane::Paste(QString text, PieceText pieces) {
  if (text.isEmpty() && pieces.empty() && !textCursor().hasSelection()) {
    return;
  }
  EditJob job;
  // The view follows the paste unless the user puts the cursor elsewhere meanwhile.
  job.followCursor = true;
  SlicedEdit::Edit edit = TakeSelection();
  edit.insert = std::move(text);
  edit.pieces = std::move(pieces);
  job.edit.Add(std::move(edit));
  StartJob(std::move(job));
}

void LogPane::PasteFrom(QClipboard::Mode mode) {
  if (isReadOnly()) {
    return;
  }
  const QTextCursor target = textCursor();
  if (foreignPaste_.Start(mode, target)) {
    EditJob job;
    job.followCursor = true;
    history_.BeginGroup(target.selectionEnd() - target.selectionStart());
    turns_.Begin(std::move(job));
    return;
  }
  // Text this program offers itself, or a platform the reader does not know.
  const QMimeData* source = QGuiApplication::clipboard()->mimeData(mode);
  if (source != nullptr && source->hasText()) {
    insertFromMimeData(source);
  }
}

void LogPane::TakeArrived(const SlicedEdit::Edit& edit) {
  // The first piece replaces the selection the paste was made on.
  if (edit.position != SlicedEdit::kAfterLast && textCursor().selectionStart() == edit.position) {
    TakeSelection();
  }
  SlicedEdit& job = turns_.Job()->edit;
  job.Add(edit);
  turns_.Continue();
  // Read no faster than it goes in: what has come and waits is never more than a few slices.
  if (job.Backlog() > kReadAheadUnits) {
    foreignPaste_.Pause();
  }
}

void LogPane::EndForeignPaste(bool atLimit) {
  turns_.Continue();
  if (atLimit) {
    QToolTip::showText(
        mapToGlobal(cursorRect().bottomLeft()),
        tr("The paste stopped at %1 characters.").arg(QLocale().toString(foreignPaste_.Limit())),
        this);
  }
}

void LogPane::Undo() {
  ApplyStep(EditKind::kUndo);
}

void LogPane::Redo() {
  ApplyStep(EditKind::kRedo);
}

void LogPane::ApplyStep(EditKind kind) {
  if (turns_.MustWait()) {
    return;
  }
  const bool undo = kind == EditKind::kUndo;
  std::optional<EditStep> step = undo ? history_.TakeUndo() : history_.TakeRedo();
  if (!step.has_value()) {
    return;
  }
  EditJob job;
  job.kind = kind;
  const std::vector<Replacement> replacements =
      undo ? EditHistory::UndoOf(*step) : EditHistory::RedoOf(*step);
  job.cursorAfter = EditHistory::CursorAfter(replacements);
  // Where the times the step brings back will be once it is in.
  LineTimes times;
  for (const Replacement& replacement : replacements) {
    times.Change(replacement.position, static_cast<int>(replacement.remove),
                 static_cast<int>(replacement.insert.size()));
    times.Restore(replacement.insertTimes, replacement.position);
    job.edit.Add({.position = replacement.position,
                  .remove = replacement.remove,
                  .insert = replacement.insert,
                  .pieces = PieceText()});
  }
  job.step = std::move(*step);
  job.times = times.Stamps();
  StartJob(std::move(job));
}

void LogPane::RemoveSelectionInSlices() {
  EditJob job;
  job.edit.Add(TakeSelection());
  StartJob(std::move(job));
}

void LogPane::StartJob(EditJob job) {
  if (job.kind == EditKind::kEdit) {
    history_.BeginGroup(job.edit.Removing(), job.edit.Adding());
  }
  turns_.Start(std::move(job));
}

void LogPane::ApplySlices(EditJob& job) {
  const bool follow = job.followCursor && !job.edit.Done() &&
                      textCursor().position() == job.edit.Next(1, text_).position;
  qsizetype budget = kSliceUnits;
  const Origin origin = std::exchange(origin_, Origin::kSlices);
  while (budget > 0 && !job.edit.Done()) {
    const SlicedEdit::Slice slice = job.edit.Next(budget, text_);
    QTextCursor cursor(document());
    // In an edit block a cursor's move lays nothing out; outside one, the first move into a part
    // of the log not yet laid out can take a fifth of a second.
    cursor.beginEditBlock();
    cursor.setPosition(slice.position);
    if (slice.remove > 0) {
      cursor.setPosition(slice.position + static_cast<int>(slice.remove), QTextCursor::KeepAnchor);
      cursor.removeSelectedText();
    } else {
      // A CR LF becomes one line break, so the text's length is not the document's.
      cursor.insertText(slice.insert);
    }
    cursor.endEditBlock();
    job.edit.Applied(slice, cursor.position());
    budget -= slice.units;
  }
  origin_ = origin;
  if (follow) {
    ensureCursorVisible();
  }
  if (foreignPaste_.Reading() && job.edit.Backlog() <= kReadAheadUnits) {
    foreignPaste_.Resume();
  }
}

void LogPane::Finish(EditJob job) {
  if (job.kind == EditKind::kEdit) {
    history_.EndGroup();
  } else if (!job.lost) {
    lineTimes_.Restore(job.times);
    job.kind == EditKind::kUndo ? history_.Undone(std::move(job.step))
                                : history_.Redone(std::move(job.step));
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::min(job.cursorAfter, static_cast<int>(text_.size())));
    setTextCursor(cursor);
    ensureCursorVisible();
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
    history_.Clear();
    lineTimes_.Clear();
    if (EditJob* job = turns_.Job()) {
      job->lost = true;
    }
    return;
  }
  QTextCursor span(document());
  span.setPosition(position);
  span.setPosition(position + static_cast<int>(added), QTextCursor::KeepAnchor);
  TextChange change{.position = position,
                    .removed = ToQString(text_.Mid(static_cast<std::size_t>(position),
                                                   static_cast<std::size_t>(removed))),
                    .added = span.selectedText(),
                    .removedTimes = {}};
  // Qt reports some changes of a line's layout or format as its text removed and put back: that
  // text keeps its times.
  if (change.removed != change.added) {
    change.removedTimes =
        lineTimes_.Change(position, static_cast<int>(removed), static_cast<int>(added));
  }
  text_.Replace(static_cast<std::size_t>(position), static_cast<std::size_t>(removed),
                Utf16(change.added));
  // The program's own lines are no edit of the user's, and an undo or redo moves its step whole.
  const EditJob* job = turns_.Job();
  if (origin_ == Origin::kProgram || (job != nullptr && job->kind != EditKind::kEdit)) {
    return;
  }
  history_.Record(std::move(change), origin_ == Origin::kTyping);
}

void LogPane::resizeEvent(QResizeEvent* event) {
  // No line depends on the width (LogLayout never wraps): a new one only sets the scroll bars
  // again, which the layout's size change does. Qt's own handler would lay out every line anew.
  QAbstractScrollArea::resizeEvent(event);
  PlaceGutter();
  QAbstractTextDocumentLayout& layout = *document()->documentLayout();
  emit layout.documentSizeChanged(layout.documentSize());
}

std::vector<TimeGutter::LineInView> LogPane::LinesInView(int bottom) const {
  std::vector<TimeGutter::LineInView> lines;
  const QPointF offset = contentOffset();
  for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
    const QRectF bounds = blockBoundingGeometry(block).translated(offset);
    if (bounds.top() > bottom) {
      break;
    }
    lines.push_back({.block = block, .bounds = bounds});
  }
  return lines;
}

void LogPane::ShowTimes(bool shown) {
  gutter_->SetShown(shown);
  PlaceGutter();
}

void LogPane::PlaceGutter() {
  const QMargins room = gutter_->Room();
  // New margins lay the viewport out again, and its resize comes back here through resizeEvent:
  // set only when they change, or a size at which the scroll bars come and go never ends.
  if (viewportMargins() != room) {
    setViewportMargins(room);
  }
  gutter_->Place(contentsRect(), viewport()->geometry());
}

void LogPane::SaveAs() {
  if (turns_.MustWait()) {
    turns_.Defer([this] { SaveAs(); });
    return;
  }
  saver_.SaveAs();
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

template <typename Event>
bool LogPane::DeferredWhileWaiting(const Event& event, void (LogPane::*handler)(Event*)) {
  if (!turns_.MustWait()) {
    return false;
  }
  const std::shared_ptr<QEvent> copy(event.clone());
  if constexpr (std::is_same_v<Event, QMouseEvent>) {
    // The view may follow the edit meanwhile: the event applies to the text it was made over,
    // which the edit may move too.
    const QTextCursor over = cursorForPosition(event.position().toPoint());
    const QPoint then = cursorRect(over).topLeft();
    const int row = LineOf(over) - verticalScrollBar()->value();
    turns_.Defer([this, copy, handler, over, then, row] {
      const auto& made = *static_cast<QMouseEvent*>(copy.get());
      const QPointF shift = ShiftToText(over, row, then);
      QMouseEvent moved(made.type(), made.position() + shift, made.scenePosition() + shift,
                        made.globalPosition() + shift, made.button(), made.buttons(),
                        made.modifiers(), made.pointingDevice());
      moved.setTimestamp(made.timestamp());
      (this->*handler)(&moved);
    });
  } else {
    turns_.Defer([this, copy, handler] { (this->*handler)(static_cast<Event*>(copy.get())); });
  }
  if (foreignPaste_.Reading()) {
    // What the user does waits for the paste they asked for, which may be slow to come.
    QToolTip::showText(mapToGlobal(cursorRect().bottomLeft()),
                       tr("Still pasting from another program: Esc stops the paste."), this);
  }
  return true;
}

int LogPane::LineOf(const QTextCursor& cursor) {
  const QTextBlock block = cursor.block();
  const QTextLine line = block.layout()->lineForTextPosition(cursor.positionInBlock());
  return block.firstLineNumber() + (line.isValid() ? line.lineNumber() : 0);
}

QPoint LogPane::ShiftToText(const QTextCursor& over, int row, QPoint then) {
  // The vertical scroll bar counts lines, the horizontal one pixels.
  verticalScrollBar()->setValue(LineOf(over) - row);
  QScrollBar& horizontal = *horizontalScrollBar();
  horizontal.setValue(horizontal.value() + cursorRect(over).left() - then.x());
  return cursorRect(over).topLeft() - then;
}

bool LogPane::LargeSelection() const {
  const QTextCursor cursor = textCursor();
  return !isReadOnly() && cursor.selectionEnd() - cursor.selectionStart() > kSliceUnits;
}

bool LogPane::RemovedLargeSelectionFor(const QKeyEvent& event) {
  if (!LargeSelection()) {
    return false;
  }
  const bool typesText = TypesText(event);
  if (!typesText && !DeletesText(event) && !event.matches(QKeySequence::Cut)) {
    return false;
  }
  if (event.matches(QKeySequence::Cut)) {
    copy();
  }
  if (typesText) {
    // The key follows the removal, in the same step, before anything still waiting.
    const std::shared_ptr<QKeyEvent> key(event.clone());
    turns_.DeferFirst([this, key] {
      history_.JoinNext(true);
      keyPressEvent(key.get());
      history_.JoinNext(false);
    });
  }
  RemoveSelectionInSlices();
  return true;
}

void LogPane::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && foreignPaste_.Reading()) {
    foreignPaste_.Stop();
    event->accept();
    return;
  }
  if (DeferredWhileWaiting(*event, &LogPane::keyPressEvent)) {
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
  // A key that types or deletes a character where no selection is; what replaces or removes a
  // selection is a step of its own. A key that only moves the cursor ends the typing, as a click
  // does.
  const bool typing = !textCursor().hasSelection() && (TypesText(*event) || DeletesText(*event));
  const Origin origin = std::exchange(origin_, typing ? Origin::kTyping : origin_);
  QPlainTextEdit::keyPressEvent(event);
  origin_ = origin;
}

void LogPane::inputMethodEvent(QInputMethodEvent* event) {
  if (DeferredWhileWaiting(*event, &LogPane::inputMethodEvent)) {
    event->accept();
    return;
  }
  if (!event->commitString().isEmpty() && LargeSelection()) {
    // Committed over a large selection: it follows the removal, in the same step.
    const std::shared_ptr<QInputMethodEvent> text(event->clone());
    turns_.DeferFirst([this, text] {
      history_.JoinNext(true);
      inputMethodEvent(text.get());
      history_.JoinNext(false);
    });
    RemoveSelectionInSlices();
    event->accept();
    return;
  }
  const Origin origin = std::exchange(origin_, Origin::kTyping);
  QPlainTextEdit::inputMethodEvent(event);
  origin_ = origin;
}

// While an edit goes in, the menu's edits and a drop would cut into it: the menu stays shut and a
// drag finds no place to drop. Otherwise the menu's undo and redo are the pane's, and its cut and
// delete of a large selection go in slices.
void LogPane::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  if (EditsPending()) {
    return;
  }
  QMenu* menu = createStandardContextMenu(event->pos());
  const bool large = LargeSelection();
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
  menu->addSeparator();
  QAction* times = menu->addAction(tr("Show &Times"));
  times->setObjectName(QStringLiteral("log-show-times"));
  times->setCheckable(true);
  times->setChecked(TimesShown());
  connect(times, &QAction::toggled, this, &LogPane::ShowTimes);
  QAction* save = menu->addAction(tr("Save &Log As…"));
  save->setObjectName(QStringLiteral("log-save-as"));
  save->setEnabled(!Saving());
  connect(save, &QAction::triggered, this, &LogPane::SaveAs);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void LogPane::dragEnterEvent(QDragEnterEvent* event) {
  EditsPending() ? event->ignore() : QPlainTextEdit::dragEnterEvent(event);
}

void LogPane::dragMoveEvent(QDragMoveEvent* event) {
  EditsPending() ? event->ignore() : QPlainTextEdit::dragMoveEvent(event);
}

void LogPane::dropEvent(QDropEvent* event) {
  EditsPending() ? event->ignore() : QPlainTextEdit::dropEvent(event);
}

// Clicks and drags wait for an edit under way, as keys do, so that they apply in order.
void LogPane::mousePressEvent(QMouseEvent* event) {
  if (DeferredWhileWaiting(*event, &LogPane::mousePressEvent)) {
    event->accept();
    return;
  }
  QPlainTextEdit::mousePressEvent(event);
}

void LogPane::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() != Qt::NoButton && DeferredWhileWaiting(*event, &LogPane::mouseMoveEvent)) {
    event->accept();
    return;
  }
  QPlainTextEdit::mouseMoveEvent(event);
}

void LogPane::mouseDoubleClickEvent(QMouseEvent* event) {
  if (DeferredWhileWaiting(*event, &LogPane::mouseDoubleClickEvent)) {
    event->accept();
    return;
  }
  QPlainTextEdit::mouseDoubleClickEvent(event);
}

// The middle button pastes the selection where it is let go, as in Qt's own text edit.
void LogPane::mouseReleaseEvent(QMouseEvent* event) {
  if (DeferredWhileWaiting(*event, &LogPane::mouseReleaseEvent)) {
    event->accept();
    return;
  }
  if (event->button() != Qt::MiddleButton || isReadOnly() ||
      !QGuiApplication::clipboard()->supportsSelection()) {
    QPlainTextEdit::mouseReleaseEvent(event);
    return;
  }
  event->accept();
  setTextCursor(cursorForPosition(event->position().toPoint()));
  PasteFrom(QClipboard::Selection);
}

}  // namespace logpane
