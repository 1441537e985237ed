// Draws a sweep of the trace with QPainter: the graticule at the time axis's divisions, channels 0
// to 2 named by their DACs as staircases from one min/max envelope per pixel column (so a redraw
// costs the same for a slot or an hour), the marks (close ones drawn as one, underruns also in a
// strip above the plot), and the code and percent scales. Shared by the window and the snapshot.
#pragma once

#include <QColor>
#include <QPainter>
#include <QRect>
#include <QString>
#include <array>
#include <optional>

#include "sweep.h"
#include "trace_store.h"

namespace scope {

inline const std::array<QColor, kChannels> kChannelColours{QColor(255, 214, 0), QColor(0, 200, 255),
                                                           QColor(255, 96, 208)};

// "DAC 0", "DAC 1", "DAC 2": the board's outputs, as the bands and the trigger name them.
QString ChannelName(int channel);

struct PaintOptions {
  bool stacked = true;
  // Drawn along the bottom edge when not empty (the snapshot's status line).
  QString footer;
  // When set, its level is marked at the right edge of its channel's band, and where it fired
  // under the plot.
  std::optional<Trigger> trigger;
};

// Where the plot itself lies inside `area`, leaving room for the scales.
QRect PlotRect(const QRect& area, bool withFooter);

void PaintScope(QPainter& painter, const QRect& area, const TraceStore& store,
                const SweepWindow& window, const PaintOptions& options);

}  // namespace scope
