// How long the calling thread's event loop was held at once: the longest gap between the ticks of
// a 1 ms precise timer on that thread.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <utility>

class TickGaps {
 public:
  TickGaps() {
    tick_.setTimerType(Qt::PreciseTimer);
    tick_.setInterval(std::chrono::milliseconds{1});
    QObject::connect(&tick_, &QTimer::timeout, &tick_, [this] {
      longest_ = std::max(longest_, sinceTick_.nsecsElapsed());
      sinceTick_.restart();
    });
    sinceTick_.start();
    tick_.start();
  }

  // The longest gap in nanoseconds since the last call (or the start), counting afresh from now.
  qint64 TakeLongest() {
    sinceTick_.restart();
    return std::exchange(longest_, 0);
  }

 private:
  QTimer tick_;
  QElapsedTimer sinceTick_;
  qint64 longest_ = 0;
};
