// LogLayout: the log pane's document layout, Qt's plain-text layout with its lines laid out, and
// its widest line tracked, here.
//
// Qt's plain-text layout keeps the width of its widest line, which spans the horizontal scroll
// bar, and when that line becomes narrower, or a line of the same number is laid out after that
// line was removed, it looks at every line of the document at once to find the next widest: on a
// log of 80,000 lines some 15 ms, and about 100 ms the first time, when it makes a layout object
// for every line. Removing a large part of the log slice by slice removed the widest line laid out
// again and again, so that nearly every slice paid for it. Here a line that is laid out keeps its
// width (in the block's user state), and once the widest line may have gone, the others' widths
// are read a few thousand lines per turn of the event loop; until then the scroll bar keeps the
// old width. Lines are laid out as Qt does, never wrapped: one line per paragraph, whatever the
// pane's width.
#pragma once

#include <QPlainTextDocumentLayout>
#include <QTextCursor>
#include <QTimer>

class LogLayout final : public QPlainTextDocumentLayout {
  Q_OBJECT

 public:
  // Lines whose widths are read in one turn while the widest is looked for.
  static constexpr int kLinesPerTurn = 4096;

  explicit LogLayout(QTextDocument* document);

  [[nodiscard]] QRectF blockBoundingRect(const QTextBlock& block) const override;
  [[nodiscard]] QSizeF documentSize() const override;

  // Whether the widest line is still being looked for.
  [[nodiscard]] bool Measuring() const { return measure_.isActive(); }

 protected:
  void documentChanged(int from, int charsRemoved, int charsAdded) override;

 private:
  void LayOut(const QTextBlock& block);
  // The widest line may have gone: look for it again from the first line.
  void Remeasure();
  void MeasureSomeLines();

  // The document's paragraphs as Qt's layout last counted them.
  int blocks_ = 1;
  // Widths in 1/64 pixel, as Qt keeps them and as the blocks' user states hold them.
  int widest_ = 0;
  // In the widest line, while it is known.
  QTextCursor widestLine_;
  QTimer measure_;
  // Of the search for the widest line: the next line to read, and the widest found so far.
  int nextLine_ = 0;
  int widestFound_ = 0;
  QTextCursor widestFoundLine_;
};
