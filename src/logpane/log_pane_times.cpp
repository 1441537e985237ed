// The log pane's gutter of times, and the saving of the log: what the pane shows and writes of
// the times its lines carry (LineTimes, LogFile), apart from how it edits.
#include <QDir>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>
#include <QToolTip>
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

// The space between the gutter's text and its edges.
constexpr int kGutterPadding = 3;

QString TimeText(qint64 when, bool withDate) {
  return QDateTime::fromMSecsSinceEpoch(when).toString(withDate ? QStringLiteral("MM-dd HH:mm:ss")
                                                                : QStringLiteral("HH:mm:ss"));
}

}  // namespace

void LogPane::SetUpGutter() {
  gutter_ = new TimeGutter(*this);
  gutter_->setAccessibleName(tr("Times"));
  connect(this, &QPlainTextEdit::updateRequest, gutter_, [this](const QRect& rect, int dy) {
    dy != 0 ? gutter_->scroll(0, dy)
            : gutter_->update(0, rect.y(), gutter_->width(), rect.height());
  });
  PlaceGutter();
}

std::optional<qint64> LogPane::LineTime(int line) const {
  const QTextBlock block = document()->findBlockByNumber(line);
  if (!block.isValid()) {
    return std::nullopt;
  }
  return lineTimes_.FirstIn(block.position(), block.position() + block.length());
}

QString LogPane::TimeLabel(int line) const {
  const std::optional<qint64> when = LineTime(line);
  if (!when.has_value()) {
    return {};
  }
  // The timed line above: the one that holds the last time before this line.
  const QTextBlock block = document()->findBlockByNumber(line);
  const std::optional<int> before = lineTimes_.LastBefore(block.position());
  std::optional<qint64> above;
  if (before.has_value()) {
    const QTextBlock aboveBlock = document()->findBlock(*before);
    above = lineTimes_.FirstIn(aboveBlock.position(), aboveBlock.position() + aboveBlock.length());
  }
  const bool withDate = !above.has_value() || QDateTime::fromMSecsSinceEpoch(*above).date() !=
                                                  QDateTime::fromMSecsSinceEpoch(*when).date();
  return TimeText(*when, withDate);
}

void LogPane::ShowTimes(bool shown) {
  timesShown_ = shown;
  PlaceGutter();
}

int LogPane::GutterWidth() const {
  if (!timesShown_) {
    return 0;
  }
  const QFontMetrics metrics(gutter_->font());
  return 2 * kGutterPadding + metrics.horizontalAdvance(TimeText(0, true));
}

void LogPane::PlaceGutter() {
  const int width = GutterWidth();
  // New margins lay the viewport out again, and its resize comes back here through resizeEvent:
  // set only when they change, or a size at which the scroll bars come and go never ends.
  if (viewportMargins().left() != width) {
    setViewportMargins(width, 0, 0, 0);
  }
  const QRect area = contentsRect();
  gutter_->setGeometry(area.left(), area.top(), width, area.height());
  gutter_->setVisible(timesShown_);
}

void LogPane::PaintTimes(QPaintEvent& event) {
  QPainter painter(gutter_);
  painter.fillRect(event.rect(), palette().color(QPalette::Window));
  painter.setPen(palette().color(QPalette::PlaceholderText));
  const int width = gutter_->width() - kGutterPadding;
  const QPointF offset = contentOffset();
  const int lineHeight = fontMetrics().height();
  for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
    const QRectF bounds = blockBoundingGeometry(block).translated(offset);
    if (bounds.top() > event.rect().bottom()) {
      break;
    }
    const QString label = TimeLabel(block.blockNumber());
    if (!label.isEmpty() && bounds.bottom() >= event.rect().top()) {
      painter.drawText(QRect(0, static_cast<int>(bounds.top()), width, lineHeight),
                       Qt::AlignRight | Qt::AlignVCenter, label);
    }
  }
}

void LogPane::SaveAs() {
  if (MustWait()) {
    pending_.push_back([this] { SaveAs(); });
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
