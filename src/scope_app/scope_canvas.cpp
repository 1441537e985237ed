/*
 * Draws the sweep last handed to Show and reports drags and wheel turns through onPan and onZoom.
 * The mouse never changes the sweep here: the picture moves only once the owner answers with
 * another Show. The store is held by reference and read at each paint, so it must outlive the
 * canvas.
 */
#include "scope_canvas.h"

#include <QKeySequence>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWheelEvent>

namespace scope {
namespace {

// One notch of an ordinary mouse wheel.
constexpr double kNotch = 120.0;
// A notch pans by one division.
constexpr double kNotchShare = 1.0 / kDivisions;

}  // namespace

ScopeCanvas::ScopeCanvas(const TraceStore& store, QWidget* parent)
    : QWidget(parent), store_(store) {
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(480, 320);
  // Qt then skips erasing the widget before a paint, which holds because PaintScope first fills
  // the whole area.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setToolTip(tr("Drag or turn the wheel to scroll through time; %1 zooms.").arg(ZoomWheelName()));
}

QString ScopeCanvas::ZoomWheelName() {
  // The modifier alone reads "Ctrl+", ready for what goes with it.
  return QKeySequence(static_cast<int>(kZoomModifier)).toString(QKeySequence::NativeText) +
         tr("wheel");
}

void ScopeCanvas::Show(const SweepWindow& sweep, const PaintOptions& options) {
  sweep_ = sweep;
  options_ = options;
  update();
}

int ScopeCanvas::PlotWidth() const {
  // A footer takes height only, so the width is the same with or without one.
  return PlotRect(rect(), false).width();
}

void ScopeCanvas::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  PaintScope(painter, rect(), store_, sweep_, options_);
}

void ScopeCanvas::mousePressEvent(QMouseEvent* event) {
  lastDragX_ = event->position().x();
  event->accept();
}

void ScopeCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || PlotWidth() <= 0) {
    return;
  }
  const double dx = event->position().x() - lastDragX_;
  lastDragX_ = event->position().x();
  if (onPan && dx != 0) {
    // Dragging right brings earlier time into view: 80 pixels on a plot 800 wide pan by -0.1.
    onPan(-dx / PlotWidth());
  }
}

void ScopeCanvas::wheelEvent(QWheelEvent* event) {
  const QPoint angle = event->angleDelta();
  const int delta = angle.y() != 0 ? angle.y() : angle.x();
  if (event->modifiers() & kZoomModifier) {
    const QRect plot = PlotRect(rect(), false);
    const double anchor =
        plot.width() > 0 ? (event->position().x() - plot.left()) / plot.width() : 0.5;
    const int steps = delta > 0 ? 1 : (delta < 0 ? -1 : 0);
    if (onZoom && steps != 0) {
      // Each event zooms one step however large its delta. The clamp keeps a pointer over the
      // margins at the nearest edge.
      onZoom(steps, std::clamp(anchor, 0.0, 1.0));
    }
  } else if (onPan && delta != 0) {
    // Panning follows the delta's size: 60 is half a notch, so half a division earlier.
    onPan(-delta / kNotch * kNotchShare);
  }
  event->accept();
}

}  // namespace scope
