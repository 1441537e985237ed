// The log pane LogMemo: an ordinary editable plain-text pane, for which no single thing the user
// does takes the window's thread long, whatever the log holds. The pane shares that thread with
// the 15 ms top-up of the board's queue, which holds 62.5 ms of output.
//
// - A selection, copied or only made (on X11 every selection becomes the PRIMARY selection), is
//   handed over as a snapshot of the pane's text that turns into bytes only when a program asks
//   for it. The snapshot shares the pieces of the pane's plain text, kept beside the document as
//   it changes; a change copies only the pieces it touches, whatever snapshot shares them.
// - A large paste goes in slice by slice, one per turn of the event loop, as one step of undo.
//   What the user types or pastes meanwhile waits for it and then follows in order.
// - Its lines are never wrapped, so a change of width lays nothing out again: no line depends on
//   it, and the horizontal scroll bar spans the widest line.
#pragma once

#include <QMimeData>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QTextCursor>
#include <QTimer>
#include <deque>
#include <memory>

#include "piece_text.h"

// A selection as it stood when it was made: a copy of the pane's text, which shares its pieces,
// and the span within it. It turns into a string, and into bytes by Qt, only when someone reads it;
// a paste of the pane's own copy can read the pieces instead (LogPane::OwnSnapshot).
class TextSnapshot final : public QMimeData {
  Q_OBJECT

 public:
  TextSnapshot(PieceText text, qsizetype from, qsizetype to);

  [[nodiscard]] const PieceText& Text() const { return text_; }
  [[nodiscard]] qsizetype From() const { return from_; }
  [[nodiscard]] qsizetype To() const { return to_; }

  [[nodiscard]] QStringList formats() const override;
  [[nodiscard]] bool hasFormat(const QString& mimeType) const override;

 protected:
  [[nodiscard]] QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

 private:
  PieceText text_;
  qsizetype from_;
  qsizetype to_;
};

class LogPane final : public QPlainTextEdit {
  Q_OBJECT

 public:
  // Slices of a paste, in UTF-16 code units: one takes a few milliseconds to insert.
  static constexpr qsizetype kSliceUnits = 16 * 1024;

  explicit LogPane(QWidget* parent = nullptr);

  // Whether a paste is still going in; its slices are on their way through the event loop.
  [[nodiscard]] bool Pasting() const { return !pastes_.empty(); }

  // The selection of a log pane in this program that `source` is, or null when it is other data.
  [[nodiscard]] static const TextSnapshot* OwnSnapshot(const QMimeData* source);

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

 private:
  struct Paste {
    QString text;
    qsizetype next = 0;
    // Where it goes; it follows edits before it, and its selection is replaced by the text.
    QTextCursor cursor;
  };

  void FollowChange(int position, int charsRemoved, int charsAdded);
  void InsertNextSlice();
  void ReplayDeferred();
  // Keeps a copy of the event to replay after the paste under way; false when none is.
  bool DeferredWhilePasting(const QEvent& event);

  // The document's text as toPlainText() gives it, kept up to date change by change, so that a
  // selection's snapshot is a shared copy rather than a walk over the document.
  PieceText text_;
  std::deque<Paste> pastes_;
  // Keys and input-method text that came while a paste was going in, in order.
  std::deque<std::unique_ptr<QEvent>> deferred_;
  QTimer sliceTimer_;
};
