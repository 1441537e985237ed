/*
 * Draws a time beside each timed paragraph in view and keeps a label above the text with the dates
 * they cover. Both look times up by a paragraph's position in the document, and both get the
 * paragraphs in view from the callback given at construction. The pane's update requests drive the
 * repainting, while Room and Place settle the layout. Painting and tooltips use the viewport's
 * vertical coordinates unchanged, so Place must keep the gutter's top level with the viewport's.
 */
#include "time_gutter.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <utility>

namespace logpane {

namespace {

// The space at the gutter's left. On the times' right, the text's own margin parts them from it.
constexpr int kGutterPadding = 2;

// The conversion is to local time, so a day changes at local midnight.
QDate DateOf(qint64 when) {
  return QDateTime::fromMSecsSinceEpoch(when).date();
}

QString DateText(qint64 when) {
  return DateOf(when).toString(Qt::ISODate);
}

QString TimeText(qint64 when) {
  return QDateTime::fromMSecsSinceEpoch(when).toString(QStringLiteral("HH:mm:ss"));
}

// The widest a time of day gets in `metrics`, whose digits may differ in width.
int TimeWidth(const QFontMetrics& metrics) {
  QChar widest = u'0';
  for (char16_t digit = u'1'; digit <= u'9'; ++digit) {
    if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widest)) {
      widest = QChar(digit);
    }
  }
  // If 4 is the widest digit this measures 44:44:44, so no time of day is cut off and the gutter's
  // width doesn't change with the time.
  return metrics.horizontalAdvance(QStringLiteral("00:00:00").replace(u'0', widest));
}

}  // namespace

// The label is a child of the pane, not of the gutter, since it also spans the text; the pane
// deletes it.
TimeGutter::TimeGutter(QPlainTextEdit& pane, const LineTimes& times, LinesInView linesInView)
    : QWidget(&pane),
      pane_(pane),
      times_(times),
      linesInView_(std::move(linesInView)),
      dates_(new QLabel(&pane)) {
  setAccessibleName(tr("Times"));
  dates_->setObjectName(QStringLiteral("log-dates"));
  dates_->setAccessibleName(tr("Dates"));
  dates_->setIndent(kGutterPadding);
  dates_->setAutoFillBackground(true);
  dates_->setForegroundRole(QPalette::PlaceholderText);
  connect(&pane, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
    // A scroll moves what is already painted and repaints just the strip it uncovers. Otherwise
    // the rows that changed are repainted over the gutter's whole width, as the request's
    // horizontal extent is about the viewport.
    dy != 0 ? scroll(0, dy) : update(0, rect.y(), width(), rect.height());
    ShowDates();
  });
}

std::optional<qint64> TimeGutter::TimeOf(const QTextBlock& block) const {
  // A block's length includes its paragraph separator: 20 characters from position 100 give the
  // range 100 to 121.
  return times_.FirstIn(block.position(), block.position() + block.length());
}

std::optional<qint64> TimeGutter::TimeAbove(const QTextBlock& block) const {
  const std::optional<int> before = times_.LastBefore(block.position());
  if (!before.has_value()) {
    return std::nullopt;
  }
  // The position found serves only to reach its paragraph. Reading the time through TimeOf gives
  // the one the gutter shows there, so days are compared by what is on view.
  return TimeOf(pane_.document()->findBlock(*before));
}

std::optional<qint64> TimeGutter::LineTime(int line) const {
  const QTextBlock block = pane_.document()->findBlockByNumber(line);
  if (!block.isValid()) {
    return std::nullopt;
  }
  return TimeOf(block);
}

QString TimeGutter::TimeLabel(int line) const {
  const std::optional<qint64> when = LineTime(line);
  return when.has_value() ? TimeText(*when) : QString();
}

bool TimeGutter::StartsDay(int line) const {
  const QTextBlock block = pane_.document()->findBlockByNumber(line);
  return block.isValid() && StartsDay(block);
}

bool TimeGutter::StartsDay(const QTextBlock& block) const {
  const std::optional<qint64> when = TimeOf(block);
  if (!when.has_value()) {
    return false;
  }
  const std::optional<qint64> above = TimeAbove(block);
  // Dates are compared, not time passed: 23:59:59 followed by 00:00:01 starts a day. The first
  // timed line has none above it and never does.
  return above.has_value() && DateOf(*when) != DateOf(*above);
}

QMargins TimeGutter::Room() const {
  if (!shown_) {
    return {};
  }
  // The time's width is measured in the gutter's own font, which paintEvent draws with, and the
  // height in the label's.
  return {kGutterPadding + TimeWidth(QFontMetrics(font())), QFontMetrics(dates_->font()).height(),
          0, 0};
}

void TimeGutter::Place(const QRect& area, const QRect& viewport) {
  // The gutter level with the viewport, the dates above both.
  const QMargins room = Room();
  setGeometry(area.left(), area.top() + room.top(), room.left(), area.height() - room.top());
  setVisible(shown_);
  // QRect::right() is the last column inside, hence the 1: from a left of 1 to a right of 300 is
  // 300 wide.
  dates_->setGeometry(area.left(), area.top(), viewport.right() + 1 - area.left(), room.top());
  dates_->setVisible(shown_);
  ShowDates();
}

void TimeGutter::ShowDates() {
  // The dates of the timed lines in view, or of the timed line above them.
  std::optional<qint64> first;
  std::optional<qint64> last;
  const std::vector<LineInView> lines = linesInView_(pane_.viewport()->height());
  for (const LineInView& line : lines) {
    if (const std::optional<qint64> when = TimeOf(line.block)) {
      first = first.value_or(*when);
      last = when;
    }
  }
  // With only untimed lines in view, such as a long run of output under one time, the date comes
  // from above. It stays empty if nothing above has a time either.
  if (!first.has_value() && !lines.empty()) {
    first = last = TimeAbove(lines.front().block);
  }
  QString dates;
  if (first.has_value()) {
    dates = DateText(*first);
    if (DateOf(*last) != DateOf(*first)) {
      dates += QStringLiteral(" – ") + DateText(*last);
    }
  }
  if (dates_->text() != dates) {
    dates_->setText(dates);
  }
}

void TimeGutter::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), pane_.palette().color(QPalette::Window));
  painter.setPen(pane_.palette().color(QPalette::PlaceholderText));
  const int lineHeight = pane_.fontMetrics().height();
  for (const LineInView& line : linesInView_(event->rect().bottom())) {
    const std::optional<qint64> when = TimeOf(line.block);
    // The callback lists lines from the top of the view, so those that end above the area to
    // repaint are passed over: for rows 40 to 60, a line ending at 32.
    if (when.has_value() && line.bounds.bottom() >= event->rect().top()) {
      const int top = static_cast<int>(line.bounds.top());
      painter.drawText(QRect(0, top, width(), lineHeight), Qt::AlignRight | Qt::AlignVCenter,
                       TimeText(*when));
      // A new day: a rule above its first line, under the last of the day before.
      if (StartsDay(line.block)) {
        painter.drawLine(0, top, width(), top);
      }
    }
  }
}

bool TimeGutter::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) {
    return QWidget::event(event);
  }
  const auto& help = static_cast<const QHelpEvent&>(*event);
  const std::optional<qint64> when =
      LineTime(pane_.cursorForPosition(QPoint(0, help.pos().y())).blockNumber());
  if (when.has_value()) {
    QToolTip::showText(
        help.globalPos(),
        QDateTime::fromMSecsSinceEpoch(*when).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz t")),
        this);
  } else {
    QToolTip::hideText();
  }
  return true;
}

}  // namespace logpane
