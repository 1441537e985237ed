#include "log_layout.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>
#include <QtMath>
#include <algorithm>
#include <climits>

namespace logpane {

namespace {

// A line's width as kept in its block's user state, in 1/64 pixel; -1 while it is not known.
int WidthUnits(qreal width) {
  return static_cast<int>(std::min(qCeil(width * 64), INT_MAX));
}
qreal UnitsWidth(int units) {
  return units / 64.0;
}

// A line's width when lines are not wrapped, as Qt's own layout gives it when it has no width.
constexpr qreal kUnbounded = INT_MAX;

}  // namespace

LogLayout::LogLayout(QTextDocument* document) : QPlainTextDocumentLayout(document) {
  measure_.setInterval(0);
  connect(&measure_, &QTimer::timeout, this, &LogLayout::MeasureSomeLines);
}

QRectF LogLayout::blockBoundingRect(const QTextBlock& block) const {
  // Laid out here first, so that Qt's own never lays out a line and never looks for the widest.
  if (block.isValid() && block.layout()->lineCount() == 0) {
    const_cast<LogLayout*>(this)->LayOut(block);
  }
  return QPlainTextDocumentLayout::blockBoundingRect(block);
}

QSizeF LogLayout::documentSize() const {
  return {UnitsWidth(widest_), qreal(document()->lineCount())};
}

void LogLayout::documentChanged(int from, int charsRemoved, int charsAdded) {
  // A search under way may have read a width that has just changed.
  if (Measuring()) {
    Remeasure();
  }
  QTextDocument& doc = *document();
  const QTextBlock first = doc.findBlock(from);
  const QTextBlock last = doc.findBlock(std::max(0, from + charsRemoved + charsAdded - 1));
  if (first == last && doc.blockCount() == blocks_ && first.isValid()) {
    // Within one line: laid out again here, as Qt's own would, less its search for the widest.
    const qreal before = blockBoundingRect(first).height();
    LayOut(first);
    if (blockBoundingRect(first).height() == before) {
      emit updateBlock(first);
    } else {
      emit update(QRectF(0., -doc.documentMargin(), 1e9, 1e9));
    }
    return;
  }
  // Across lines: Qt's own forgets these lines' layouts, counts the paragraphs again and repaints,
  // and lays out nothing. Their widths are forgotten with them.
  const int widestNumber = widestLine_.isNull() ? -1 : widestLine_.blockNumber();
  for (QTextBlock block = first; block.isValid(); block = block.next()) {
    block.setUserState(-1);
    if (block == last) {
      break;
    }
  }
  if (widestNumber >= first.blockNumber() && widestNumber <= last.blockNumber()) {
    Remeasure();
  }
  QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
  blocks_ = doc.blockCount();
}

void LogLayout::LayOut(const QTextBlock& block) {
  QTextDocument& doc = *document();
  const qreal margin = doc.documentMargin();
  QTextLayout& layout = *block.layout();
  const QTextOption option = doc.defaultTextOption();
  layout.setTextOption(option);
  qreal height = 0;
  qreal width = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLeadingIncluded(true);
    line.setLineWidth(kUnbounded);
    line.setPosition(QPointF(margin, height));
    height += line.height();
    if (line.leading() < 0) {
      height += qCeil(line.leading());
    }
    width = std::max(width, line.naturalTextWidth() + 2 * margin);
  }
  layout.endLayout();

  const int units = WidthUnits(width);
  const int linesBefore = doc.lineCount();
  QTextBlock laidOut = block;
  laidOut.setLineCount(block.isVisible() ? layout.lineCount() : 0);
  laidOut.setUserState(units);
  bool sizeChanged = doc.lineCount() != linesBefore;
  if (Measuring() && units > widestFound_) {
    widestFound_ = units;
    widestFoundLine_ = QTextCursor(block);
  }
  if (units > widest_) {
    widest_ = units;
    widestLine_ = QTextCursor(block);
    sizeChanged = true;
  } else if (units < widest_ && !widestLine_.isNull() && widestLine_.block() == block) {
    Remeasure();
  }
  if (sizeChanged) {
    emit documentSizeChanged(documentSize());
  }
}

void LogLayout::Remeasure() {
  nextLine_ = 0;
  widestFound_ = 0;
  widestFoundLine_ = QTextCursor();
  measure_.start();
}

void LogLayout::MeasureSomeLines() {
  QTextBlock block = document()->findBlockByNumber(nextLine_);
  for (int read = 0; read < kLinesPerTurn && block.isValid(); ++read, block = block.next()) {
    if (block.userState() > widestFound_) {
      widestFound_ = block.userState();
      widestFoundLine_ = QTextCursor(block);
    }
  }
  if (block.isValid()) {
    nextLine_ += kLinesPerTurn;
    return;
  }
  measure_.stop();
  const bool changed = widestFound_ != widest_;
  widest_ = widestFound_;
  widestLine_ = widestFoundLine_;
  if (changed) {
    emit documentSizeChanged(documentSize());
  }
}

}  // namespace logpane
