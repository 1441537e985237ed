// The log pane's gutter of times, and the saving of the log: what the pane shows and writes of
// the times its lines carry (LineTimes, LogFile), apart from how it edits.
#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>
#include <QToolTip>
#include <algorithm>
#include <utility>

#include "log_pane.h"

namespace logpane {

// The strip at the pane's left, in its viewport's margin, where the times are painted.
class TimeGutter final : public QWidget {
 public:
  explicit TimeGutter(LogPane& pane) : QWidget(&pane), pane_(pane) {}

 protected:
  void paintEvent(QPaintEvent* event) override { pane_.PaintTimes(*event); }

  // The whole date and time of the line under the pointer, to the millisecond.
  bool event(QEvent* event) override {
    if (event->type() != QEvent::ToolTip) {
      return QWidget::event(event);
    }
    const auto& help = static_cast<const QHelpEvent&>(*event);
    const int line = pane_.cursorForPosition(QPoint(0, help.pos().y())).blockNumber();
    const std::optional<qint64> when = pane_.LineTime(line);
    if (when.has_value()) {
      QToolTip::showText(help.globalPos(),
                         QDateTime::fromMSecsSinceEpoch(*when).toString(
                             QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz t")),
                         this);
    } else {
      QToolTip::hideText();
    }
    return true;
  }

 private:
  LogPane& pane_;
};

namespace {

// The space at the gutter's left. On the times' right, the text's own margin parts them from it.
constexpr int kGutterPadding = 2;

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
  return metrics.horizontalAdvance(QStringLiteral("00:00:00").replace(u'0', widest));
}

}  // namespace

void LogPane::SetUpGutter() {
  gutter_ = new TimeGutter(*this);
  gutter_->setAccessibleName(tr("Times"));
  dates_ = new QLabel(this);
  dates_->setObjectName(QStringLiteral("log-dates"));
  dates_->setAccessibleName(tr("Dates"));
  dates_->setIndent(kGutterPadding);
  dates_->setAutoFillBackground(true);
  dates_->setForegroundRole(QPalette::PlaceholderText);
  connect(this, &QPlainTextEdit::updateRequest, gutter_, [this](const QRect& rect, int dy) {
    dy != 0 ? gutter_->scroll(0, dy)
            : gutter_->update(0, rect.y(), gutter_->width(), rect.height());
    ShowDates();
  });
  PlaceGutter();
}

std::optional<qint64> LogPane::TimeOf(const QTextBlock& block) const {
  return lineTimes_.FirstIn(block.position(), block.position() + block.length());
}

std::optional<qint64> LogPane::TimeAbove(const QTextBlock& block) const {
  // The line that holds the last time before this one.
  const std::optional<int> before = lineTimes_.LastBefore(block.position());
  if (!before.has_value()) {
    return std::nullopt;
  }
  return TimeOf(document()->findBlock(*before));
}

std::optional<qint64> LogPane::LineTime(int line) const {
  const QTextBlock block = document()->findBlockByNumber(line);
  if (!block.isValid()) {
    return std::nullopt;
  }
  return TimeOf(block);
}

QString LogPane::TimeLabel(int line) const {
  const std::optional<qint64> when = LineTime(line);
  return when.has_value() ? TimeText(*when) : QString();
}

bool LogPane::StartsDay(int line) const {
  const QTextBlock block = document()->findBlockByNumber(line);
  return block.isValid() && StartsDay(block);
}

bool LogPane::StartsDay(const QTextBlock& block) const {
  const std::optional<qint64> when = TimeOf(block);
  if (!when.has_value()) {
    return false;
  }
  const std::optional<qint64> above = TimeAbove(block);
  return above.has_value() && DateOf(*when) != DateOf(*above);
}

void LogPane::ShowTimes(bool shown) {
  timesShown_ = shown;
  PlaceGutter();
}

int LogPane::GutterWidth() const {
  return timesShown_ ? kGutterPadding + TimeWidth(QFontMetrics(gutter_->font())) : 0;
}

void LogPane::PlaceGutter() {
  const int width = GutterWidth();
  const int datesHeight = timesShown_ ? QFontMetrics(dates_->font()).height() : 0;
  // New margins lay the viewport out again, and its resize comes back here through resizeEvent:
  // set only when they change, or a size at which the scroll bars come and go never ends.
  if (viewportMargins() != QMargins(width, datesHeight, 0, 0)) {
    setViewportMargins(width, datesHeight, 0, 0);
  }
  // The gutter level with the viewport, the dates above both.
  const QRect area = contentsRect();
  gutter_->setGeometry(area.left(), area.top() + datesHeight, width, area.height() - datesHeight);
  gutter_->setVisible(timesShown_);
  dates_->setGeometry(area.left(), area.top(), viewport()->geometry().right() + 1 - area.left(),
                      datesHeight);
  dates_->setVisible(timesShown_);
  ShowDates();
}

void LogPane::ShowDates() {
  // The dates of the timed lines in view, or of the timed line above them.
  std::optional<qint64> first;
  std::optional<qint64> last;
  const QPointF offset = contentOffset();
  const QTextBlock top = firstVisibleBlock();
  for (QTextBlock block = top; block.isValid(); block = block.next()) {
    if (blockBoundingGeometry(block).translated(offset).top() > viewport()->height()) {
      break;
    }
    if (const std::optional<qint64> when = TimeOf(block)) {
      first = first.value_or(*when);
      last = when;
    }
  }
  if (!first.has_value() && top.isValid()) {
    first = last = TimeAbove(top);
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

void LogPane::PaintTimes(QPaintEvent& event) {
  QPainter painter(gutter_);
  painter.fillRect(event.rect(), palette().color(QPalette::Window));
  painter.setPen(palette().color(QPalette::PlaceholderText));
  const int width = gutter_->width();
  const QPointF offset = contentOffset();
  const int lineHeight = fontMetrics().height();
  for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
    const QRectF bounds = blockBoundingGeometry(block).translated(offset);
    if (bounds.top() > event.rect().bottom()) {
      break;
    }
    const std::optional<qint64> when = TimeOf(block);
    if (when.has_value() && bounds.bottom() >= event.rect().top()) {
      const int top = static_cast<int>(bounds.top());
      painter.drawText(QRect(0, top, width, lineHeight), Qt::AlignRight | Qt::AlignVCenter,
                       TimeText(*when));
      // A new day: a rule above its first line, under the last of the day before.
      if (StartsDay(block)) {
        painter.drawLine(0, top, width, top);
      }
    }
  }
}

void LogPane::SaveAs() {
  if (turns_.MustWait()) {
    turns_.Defer([this] { SaveAs(); });
    return;
  }
  if (Saving() || !fileDialog_) {
    return;
  }
  // A name alone: the dialog knows which folder to start in.
  const QString suggested =
      QDateTime::currentDateTime().toString(QStringLiteral("'brellix-test-'yyyyMMdd-HHmmss'.log'"));
  const QString fileName = fileDialog_(this, suggested);
  if (!fileName.isEmpty()) {
    Save(fileName);
  }
}

void LogPane::Save(const QString& fileName) {
  LogFileText text(text_, lineTimes_.Stamps(), NativeLineEnd(), [](qint64 when) {
    return QDateTime::fromMSecsSinceEpoch(when).offsetFromUtc();
  });
  saver_ = std::make_unique<LogFileWriter>(fileName, std::move(text),
                                           [this, fileName](const QString& reason) {
                                             // Called from the writer's own turn.
                                             saver_.release()->deleteLater();
                                             if (!reason.isEmpty()) {
                                               emit SaveFailed(fileName, reason);
                                             }
                                           });
}

}  // namespace logpane
