// Draws a sweep of the trace with QPainter: the graticule, channels 0 to 2 as staircases from one
// min/max envelope per pixel column (so a redraw costs the same for a slot or an hour), the
// marks, and the code and percent scales. Shared by the window and the snapshot.
#pragma once

#include <QColor>
#include <QPainter>
#include <QRect>
#include <QString>
#include <array>

#include "sweep.h"
#include "trace_store.h"

namespace scope {

inline const std::array<QColor, kChannels> kChannelColours{QColor(255, 214, 0), QColor(0, 200, 255),
                                                           QColor(255, 96, 208)};

struct PaintOptions {
  bool stacked = true;
  // Drawn along the bottom edge when not empty (the snapshot's status line).
  QString footer;
};

// Where the plot itself lies inside `area`, leaving room for the scales.
QRect PlotRect(const QRect& area, bool withFooter);

void PaintScope(QPainter& painter, const QRect& area, const TraceStore& store,
                const SweepWindow& window, const PaintOptions& options);

}  // namespace scope
