// LogLayout: the log pane's document layout, Qt's plain-text layout with its lines laid out, and
// its widest line tracked, here.
//
// Qt's plain-text layout keeps the width of its widest line, which spans the horizontal scroll
// bar, and whenever that line becomes narrower or goes, it looks at every line of the document at
// once for the next widest, making a layout object for each line the first time: a pause that
// grows with the log, and that a large removal going in slice by slice would pay at nearly every
// slice, since each may take the widest line laid out. Here a line that is laid out keeps its
// width (in the block's user state), and once the widest line may have gone, the others' widths
// are read a few thousand lines per turn of the event loop; until then the scroll bar keeps the
// width it had. Lines are laid out as Qt does, never wrapped: one line per paragraph, whatever the
// pane's width.
#pragma once

#include <QPlainTextDocumentLayout>
#include <QTextCursor>
#include <QTimer>

namespace logpane {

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

}  // namespace logpane
