#include "scope_painter.h"

#include <QFontMetrics>
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "mark_layout.h"
#include "status_line.h"
#include "time_axis.h"

namespace scope {
namespace {

const QColor kBackground(16, 16, 20);
const QColor kGrid(64, 64, 72);
const QColor kText(200, 200, 200);
const QColor kStartColour(80, 220, 80);
const QColor kStopColour(255, 80, 80);
const QColor kDirectColour(240, 240, 240);
const QColor kUnderrunShade(255, 40, 40, 70);
const QColor kLabelBacking(16, 16, 20, 200);

constexpr int kLeftMargin = 96;
constexpr int kTopMargin = 22;  // room above the plot for the marks' labels and the underrun strip
constexpr int kBottomMargin = 20;
constexpr int kFooterHeight = 20;
constexpr int kBandGap = 8;
constexpr int kChannelCount = static_cast<int>(kChannels);
constexpr int kUnderrunStripHeight = 4;  // the strip above the plot that shows every underrun
constexpr double kStripOnlyPx = 1;  // an underrun narrower than this is shown by the strip alone
constexpr double kMergePx = 6;      // marks closer than this are drawn as one
constexpr int kLabelGap = 6;
constexpr int kTriggerMarkPx = 5;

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

QColor MarkColour(MarkKind kind) {
  switch (kind) {
    case MarkKind::Start:
      return kStartColour;
    case MarkKind::Stop:
    case MarkKind::Underrun:
      return kStopColour;
    case MarkKind::Direct:
    case MarkKind::Range:
    case MarkKind::NewRun:
      break;
  }
  return kDirectColour;
}

// A group takes the colour of what matters most in it: an end of output, then a start.
QColor GroupColour(std::span<const Mark> marks) {
  const auto has = [&](MarkKind kind) {
    return std::any_of(marks.begin(), marks.end(), [&](const Mark& m) { return m.kind == kind; });
  };
  for (const MarkKind kind : {MarkKind::Stop, MarkKind::Underrun, MarkKind::Start}) {
    if (has(kind)) {
      return MarkColour(kind);
    }
  }
  return MarkColour(marks.front().kind);
}

struct MarkText {
  QPoint at;
  QColor colour;
  QString text;
};

// The marks' shading and lines, under the channels; answers their labels, drawn over the channels.
std::vector<MarkText> PaintMarks(QPainter& painter, const QRect& plot, const TraceStore& store,
                                 const SweepWindow& window) {
  const QFontMetrics metrics = painter.fontMetrics();
  std::vector<Mark> marks;
  std::vector<double> columns;
  // The columns of the strip above the plot that hold an underrun: filled once each, however
  // many underruns a column holds.
  std::vector<bool> underrunColumns(static_cast<std::size_t>(plot.width()));
  for (const Mark& mark : store.MarksIn(window.fromUs, window.fromUs + window.spanUs)) {
    const double x = TimeToColumn(mark.tUs, window, plot.left(), plot.width());
    if (mark.kind == MarkKind::Underrun) {
      const double xEnd = TimeToColumn(mark.endUs, window, plot.left(), plot.width());
      const double from = std::max(x, double(plot.left()));
      const double to = std::min(std::max(xEnd, x + 1), double(plot.right() + 1));
      for (auto c = static_cast<int>(from); c < static_cast<int>(std::ceil(to)); ++c) {
        underrunColumns[static_cast<std::size_t>(c - plot.left())] = true;
      }
      // One wide enough to see is also shaded where it held the output, with its line and label.
      if (xEnd - x < kStripOnlyPx) {
        continue;
      }
      painter.fillRect(QRectF(QPointF(from, plot.top()), QPointF(to, plot.bottom() + 1)),
                       kUnderrunShade);
    }
    if (x < plot.left() || x > plot.right()) {
      continue;
    }
    marks.push_back(mark);
    columns.push_back(x);
  }

  for (std::size_t c = 0; c < underrunColumns.size();) {
    const std::size_t first = c;
    for (; c < underrunColumns.size() && underrunColumns[c] == underrunColumns[first]; ++c) {
    }
    if (underrunColumns[first]) {
      painter.fillRect(plot.left() + static_cast<int>(first), plot.top() - kUnderrunStripHeight,
                       static_cast<int>(c - first), kUnderrunStripHeight, kStopColour);
    }
  }

  const std::vector<MarkGroup> groups = GroupMarks(columns, kMergePx);
  std::vector<QString> labels;
  std::vector<int> groupColumns;
  std::vector<int> widths;
  for (const MarkGroup& group : groups) {
    const std::span<const Mark> members(marks.data() + group.first, group.count);
    labels.push_back(QString::fromStdString(GroupLabel(members)));
    groupColumns.push_back(static_cast<int>(columns[group.first]));
    widths.push_back(metrics.horizontalAdvance(labels.back()));
  }
  // Labels go above the plot, or on a second row just inside it where the first is taken; one
  // with no room on either is left out, its dashed line stays.
  const std::array<int, 2> labelRows{plot.top() - kUnderrunStripHeight - 3,
                                     plot.top() + metrics.ascent() + 1};
  const std::vector<LabelSlot> labelSlots =
      PlaceLabels(groupColumns, widths, plot.left(), plot.right() + 1,
                  static_cast<int>(labelRows.size()), kLabelGap);
  std::vector<MarkText> texts;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const QColor colour =
        GroupColour(std::span<const Mark>(marks.data() + groups[g].first, groups[g].count));
    QPen pen(colour);
    pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    painter.drawLine(groupColumns[g], plot.top() - 4, groupColumns[g], plot.bottom());
    if (labelSlots[g].row >= 0) {
      texts.push_back({{labelSlots[g].x, labelRows[static_cast<std::size_t>(labelSlots[g].row)]},
                       colour,
                       labels[g]});
    }
  }
  return texts;
}

// On a backing of the background's colour, so that a label inside the plot reads over a trace.
void PaintMarkTexts(QPainter& painter, const std::vector<MarkText>& texts) {
  const QFontMetrics metrics = painter.fontMetrics();
  for (const MarkText& text : texts) {
    const QRect box(text.at.x() - 1, text.at.y() - metrics.ascent(),
                    metrics.horizontalAdvance(text.text) + 2, metrics.height());
    painter.fillRect(box, kLabelBacking);
    painter.setPen(text.colour);
    painter.drawText(text.at, text.text);
  }
}

void PaintChannels(QPainter& painter, const QRect& plot, const std::vector<Band>& bands,
                   const TraceStore& store, const SweepWindow& window) {
  std::vector<ColumnEnvelope> columns(static_cast<std::size_t>(plot.width()));
  store.Envelope(window.fromUs, window.fromUs + window.spanUs, columns);
  // One rectangle a pixel wide per column and channel: the raster engine fills those fastest.
  std::vector<QRect> columnBars;
  columnBars.reserve(columns.size());
  // Drawn last on top: channel 0, as the trigger's default channel.
  for (std::size_t c = kChannels; c-- > 0;) {
    const Band& band = bands[std::min(c, bands.size() - 1)];
    columnBars.clear();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const ColumnEnvelope& column = columns[i];
      if (!column.valid) {
        continue;
      }
      const int top = CodeToRow(column.max[c], band.top, band.height);
      const int bottom = CodeToRow(column.min[c], band.top, band.height);
      columnBars.emplace_back(plot.left() + static_cast<int>(i), top, 1, bottom - top + 1);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(kChannelColours[c]);
    painter.drawRects(columnBars.data(), static_cast<int>(columnBars.size()));
    // Past the trace's end the board holds its last codes: dotted, as nothing was written there.
    const double endX = TimeToColumn(store.EndUs(), window, plot.left(), plot.width());
    if (store.HasOutput() && endX < plot.right()) {
      const int row = CodeToRow(store.LastCodes()[c], band.top, band.height);
      painter.setPen(QPen(kChannelColours[c], 1, Qt::DotLine));
      painter.drawLine(std::max(static_cast<int>(endX), plot.left()), row, plot.right(), row);
    }
  }
}

// The column of a tick: the last one of the plot for a tick on its right edge.
int TickColumn(std::int64_t tUs, const SweepWindow& window, const QRect& plot) {
  const double x = TimeToColumn(tUs, window, plot.left(), plot.width());
  return std::min(static_cast<int>(std::lround(x)), plot.right());
}

// Each band's channel, in its colour, in the margin between its top and middle scale labels; the
// overlaid picture lists the three there one under another.
void PaintChannelNames(QPainter& painter, const QRect& plot, const std::vector<Band>& bands) {
  QFont font = painter.font();
  font.setBold(true);
  painter.save();
  painter.setFont(font);
  const QFontMetrics metrics(font);
  for (int c = 0; c < kChannelCount; ++c) {
    const Band& band = bands[std::min(static_cast<std::size_t>(c), bands.size() - 1)];
    const int line = bands.size() == 1 ? c : 0;
    const int y = band.top + band.height / 4 + metrics.ascent() / 2 + line * metrics.height();
    const QString name = ChannelName(c);
    // A shade lighter than the trace, so that the name is never taken for it.
    painter.setPen(kChannelColours[static_cast<std::size_t>(c)].lighter(125));
    painter.drawText(plot.left() - 6 - metrics.horizontalAdvance(name), y, name);
  }
  painter.restore();
}

// The time of each division under it, kept inside the plot and clear of one another; the time a
// division stands for in the corner above the scales.
void PaintAxis(QPainter& painter, const QRect& plot, const SweepWindow& window,
               const TimeAxis& axis) {
  const QFontMetrics metrics = painter.fontMetrics();
  painter.setPen(kText);
  const int baseline = plot.bottom() + 4 + metrics.ascent();
  int lastLabelEnd = plot.left() - kLabelGap;
  for (const AxisTick& tick : axis.ticks) {
    const QString label = QString::fromStdString(tick.label);
    const int width = metrics.horizontalAdvance(label);
    const int x = std::clamp(TickColumn(tick.tUs, window, plot) - width / 2, plot.left(),
                             plot.right() + 1 - width);
    if (x < lastLabelEnd + kLabelGap) {
      continue;
    }
    const int column = TickColumn(tick.tUs, window, plot);
    painter.drawLine(column, plot.bottom() + 1, column, plot.bottom() + 3);
    painter.drawText(x, baseline, label);
    lastLabelEnd = x + width;
  }
  const QString perDivision = QString::fromStdString(FormatDuration(axis.stepUs) + "/div");
  painter.drawText(plot.left() - 6 - metrics.horizontalAdvance(perDivision),
                   plot.top() - kUnderrunStripHeight - 3, perDivision);
}

// A small triangle in the trigger channel's colour: at the right edge of the plot pointing at its
// level, and under the plot pointing up at where it fired.
void PaintTrigger(QPainter& painter, const QRect& plot, const std::vector<Band>& bands,
                  const SweepWindow& window, const Trigger& trigger) {
  const auto channel = static_cast<std::size_t>(trigger.channel);
  const Band& band = bands[std::min(channel, bands.size() - 1)];
  const int row = CodeToRow(trigger.level, band.top, band.height);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kChannelColours[channel]);
  const int x = plot.right() + 1;
  const std::array<QPoint, 3> level{QPoint(x, row),
                                    QPoint(x + kTriggerMarkPx, row - kTriggerMarkPx),
                                    QPoint(x + kTriggerMarkPx, row + kTriggerMarkPx)};
  painter.drawPolygon(level.data(), static_cast<int>(level.size()));
  if (window.triggered) {
    const int column = TickColumn(window.triggerUs, window, plot);
    const int y = plot.bottom() + 1;
    const std::array<QPoint, 3> fired{QPoint(column, y),
                                      QPoint(column - kTriggerMarkPx, y + kTriggerMarkPx),
                                      QPoint(column + kTriggerMarkPx, y + kTriggerMarkPx)};
    painter.drawPolygon(fired.data(), static_cast<int>(fired.size()));
  }
}

}  // namespace

QString ChannelName(int channel) {
  return QStringLiteral("DAC %1").arg(channel);
}

QRect PlotRect(const QRect& area, bool withFooter) {
  return area.adjusted(kLeftMargin, kTopMargin, -8,
                       -(kBottomMargin + (withFooter ? kFooterHeight : 0)));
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

  const TimeAxis axis = MakeTimeAxis(window, AxisOriginUs(window, store.BeginUs()));
  painter.setPen(kGrid);
  for (const AxisTick& tick : axis.ticks) {
    const int x = TickColumn(tick.tUs, window, plot);
    painter.drawLine(x, plot.top(), x, plot.bottom());
  }
  for (const Band& band : bands) {
    PaintScale(painter, plot, band);
  }
  PaintChannelNames(painter, plot, bands);
  const std::vector<MarkText> markTexts = PaintMarks(painter, plot, store, window);
  PaintChannels(painter, plot, bands, store, window);
  PaintMarkTexts(painter, markTexts);
  PaintAxis(painter, plot, window, axis);
  if (options.trigger) {
    PaintTrigger(painter, plot, bands, window, *options.trigger);
  }
  if (!options.footer.isEmpty()) {
    painter.setPen(kText);
    painter.drawText(area.left() + 6, area.bottom() - 5, options.footer);
  }
}

}  // namespace scope
