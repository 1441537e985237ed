#include "scope_painter.h"

#include <QFontMetrics>
#include <algorithm>
#include <array>
#include <vector>

#include "status_line.h"

namespace scope {
namespace {

const QColor kBackground(16, 16, 20);
const QColor kGrid(64, 64, 72);
const QColor kText(200, 200, 200);
const QColor kStartColour(80, 220, 80);
const QColor kStopColour(255, 80, 80);
const QColor kDirectColour(240, 240, 240);
const QColor kUnderrunShade(255, 40, 40, 70);

constexpr int kLeftMargin = 96;
constexpr int kMarkRow = 18;  // room above the plot for the marks' labels
constexpr int kBottomMargin = 20;
constexpr int kFooter = 20;
constexpr int kBandGap = 8;
constexpr int kChannelCount = static_cast<int>(kChannels);

struct Band {
  int top;
  int height;
};

std::vector<Band> Bands(const QRect& plot, bool stacked) {
  if (!stacked) {
    return {{plot.top(), plot.height()}};
  }
  const int height = (plot.height() - (kChannelCount - 1) * kBandGap) / kChannelCount;
  std::vector<Band> bands;
  for (int c = 0; c < kChannelCount; ++c) {
    bands.push_back({plot.top() + c * (height + kBandGap), height});
  }
  return bands;
}

void PaintScale(QPainter& painter, const QRect& plot, const Band& band) {
  const QFontMetrics metrics = painter.fontMetrics();
  for (const std::uint16_t code : {std::uint16_t{65535}, std::uint16_t{32768}, std::uint16_t{0}}) {
    const int row = CodeToRow(code, band.top, band.height);
    painter.setPen(kGrid);
    painter.drawLine(plot.left(), row, plot.right(), row);
    const int percent = static_cast<int>(std::lround(code * 100.0 / kMaxCode));
    const QString label = QStringLiteral("%1 %2%").arg(code).arg(percent, 3);
    painter.setPen(kText);
    const int y =
        std::clamp(row + metrics.ascent() / 2, band.top + metrics.ascent(), band.top + band.height);
    painter.drawText(plot.left() - 6 - metrics.horizontalAdvance(label), y, label);
  }
}

void PaintMarks(QPainter& painter, const QRect& plot, const TraceStore& store,
                const SweepWindow& window) {
  const QFontMetrics metrics = painter.fontMetrics();
  // Labels go above the plot, or on a second row just inside it where the first is taken.
  const std::array<int, 2> labelRows{plot.top() - 5, plot.top() + metrics.ascent() + 2};
  std::array<int, 2> labelEnds{plot.left() - 1, plot.left() - 1};
  for (const Mark& mark : store.MarksIn(window.fromUs, window.fromUs + window.spanUs)) {
    const double x = TimeToColumn(mark.tUs, window, plot.left(), plot.width());
    if (mark.kind == MarkKind::Underrun) {
      const double xEnd = TimeToColumn(mark.endUs, window, plot.left(), plot.width());
      const QRectF shade(
          QPointF(std::max(x, double(plot.left())), plot.top()),
          QPointF(std::min(std::max(xEnd, x + 1), double(plot.right() + 1)), plot.bottom() + 1));
      painter.fillRect(shade, kUnderrunShade);
    }
    QColor colour = kDirectColour;
    QString label;
    switch (mark.kind) {
      case MarkKind::Start:
        colour = kStartColour;
        label = QStringLiteral("start");
        break;
      case MarkKind::Stop:
        colour = kStopColour;
        label = QStringLiteral("stop");
        break;
      case MarkKind::Direct:
        label = QStringLiteral("direct %1,%2,%3")
                    .arg(mark.fields[0])
                    .arg(mark.fields[1])
                    .arg(mark.fields[2]);
        break;
      case MarkKind::Underrun:
        colour = kStopColour;
        label = QStringLiteral("underrun %1").arg(mark.fields[0]);
        break;
      case MarkKind::Range:
        label = QStringLiteral("range %1").arg(mark.fields[0]);
        break;
      case MarkKind::NewRun:
        label = QStringLiteral("new run");
        break;
    }
    if (x < plot.left() || x > plot.right()) {
      continue;
    }
    const int column = static_cast<int>(x);
    QPen pen(colour);
    pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    painter.drawLine(column, plot.top() - 4, column, plot.bottom());
    // A label with no room on either row is left out; the dashed line stays.
    for (std::size_t row = 0; row < labelRows.size(); ++row) {
      if (column > labelEnds[row]) {
        painter.setPen(colour);
        painter.drawText(column + 2, labelRows[row], label);
        labelEnds[row] = column + 2 + metrics.horizontalAdvance(label) + 6;
        break;
      }
    }
  }
}

void PaintChannels(QPainter& painter, const QRect& plot, const std::vector<Band>& bands,
                   const TraceStore& store, const SweepWindow& window) {
  std::vector<ColumnEnvelope> columns(static_cast<std::size_t>(plot.width()));
  store.Envelope(window.fromUs, window.fromUs + window.spanUs, columns);
  // One rectangle a pixel wide per column and channel: the raster engine fills those fastest.
  std::vector<QRect> spans;
  spans.reserve(columns.size());
  // Drawn last on top: channel 0, as the trigger's default channel.
  for (std::size_t c = kChannels; c-- > 0;) {
    const Band& band = bands[std::min(c, bands.size() - 1)];
    spans.clear();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const ColumnEnvelope& column = columns[i];
      if (!column.valid) {
        continue;
      }
      const int top = CodeToRow(column.max[c], band.top, band.height);
      const int bottom = CodeToRow(column.min[c], band.top, band.height);
      spans.emplace_back(plot.left() + static_cast<int>(i), top, 1, bottom - top + 1);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(kChannelColours[c]);
    painter.drawRects(spans.data(), static_cast<int>(spans.size()));
    // Past the trace's end the board holds its last codes: dotted, as nothing was written there.
    const double endX = TimeToColumn(store.EndUs(), window, plot.left(), plot.width());
    if (store.HasOutput() && endX < plot.right()) {
      const int row = CodeToRow(store.LastCodes()[c], band.top, band.height);
      painter.setPen(QPen(kChannelColours[c], 1, Qt::DotLine));
      painter.drawLine(std::max(static_cast<int>(endX), plot.left()), row, plot.right(), row);
    }
  }
}

}  // namespace

QRect PlotRect(const QRect& area, bool withFooter) {
  return area.adjusted(kLeftMargin, kMarkRow, -8, -(kBottomMargin + (withFooter ? kFooter : 0)));
}

void PaintScope(QPainter& painter, const QRect& area, const TraceStore& store,
                const SweepWindow& window, const PaintOptions& options) {
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(area, kBackground);
  const QRect plot = PlotRect(area, !options.footer.isEmpty());
  if (plot.width() < 2 || plot.height() < 3 * kChannelCount + 2 * kBandGap || window.spanUs <= 0) {
    return;
  }
  const std::vector<Band> bands = Bands(plot, options.stacked);

  painter.setPen(kGrid);
  for (int d = 0; d <= kDivisions; ++d) {
    const int x = plot.left() + (plot.width() - 1) * d / kDivisions;
    painter.drawLine(x, plot.top(), x, plot.bottom());
  }
  for (const Band& band : bands) {
    PaintScale(painter, plot, band);
  }
  PaintMarks(painter, plot, store, window);
  PaintChannels(painter, plot, bands, store, window);

  const QFontMetrics metrics = painter.fontMetrics();
  painter.setPen(kText);
  const int baseline = plot.bottom() + 4 + metrics.ascent();
  painter.drawText(plot.left(), baseline, QString::fromStdString(FormatTime(window.fromUs)));
  const QString perDivision =
      QString::fromStdString(FormatDuration(window.spanUs / kDivisions) + "/div");
  painter.drawText(plot.left() + (plot.width() - metrics.horizontalAdvance(perDivision)) / 2,
                   baseline, perDivision);
  const QString end = QString::fromStdString(FormatTime(window.fromUs + window.spanUs));
  painter.drawText(plot.right() - metrics.horizontalAdvance(end), baseline, end);
  if (!options.footer.isEmpty()) {
    painter.drawText(area.left() + 6, area.bottom() - 5, options.footer);
  }
}

}  // namespace scope
