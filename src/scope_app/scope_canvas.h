// The plot of the scope window: paints what the window hands it, and turns the mouse into
// requests to pan (drag, wheel) and zoom (Ctrl+wheel) that the window carries out.
#pragma once

#include <QWidget>
#include <functional>

#include "scope_painter.h"

namespace scope {

class ScopeCanvas : public QWidget {
 public:
  ScopeCanvas(const TraceStore& store, QWidget* parent);

  // The key held down while the wheel zooms, and the two named as the window's words name them.
  static constexpr Qt::KeyboardModifier kZoomModifier = Qt::ControlModifier;
  static QString ZoomWheelName();

  void Show(const SweepWindow& sweep, const PaintOptions& options);
  // The plot's width in pixels, to turn a drag into time.
  int PlotWidth() const;

  // Pan by a share of the sweep (positive: later); zoom in (positive) or out by steps around an
  // anchor (0 left edge, 1 right edge).
  std::function<void(double share)> onPan;
  std::function<void(int steps, double anchor)> onZoom;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  const TraceStore& store_;
  SweepWindow sweep_;
  PaintOptions options_;
  double lastDragX_ = 0;
};

}  // namespace scope
