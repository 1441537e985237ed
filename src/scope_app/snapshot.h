// `brellix-scope --snapshot out.png [--from S] [--span S] trace`: reads the trace as it stands,
// draws one sweep into an image with its status line and saves it. Needs no display.
#pragma once

#include <QSize>
#include <QString>
#include <optional>

namespace scope {

struct SnapshotRequest {
  QString trace;
  QString output;
  std::optional<double> fromS;  // default: the start of the trace
  std::optional<double> spanS;  // default: to the end of the trace
  bool stacked = true;
  QSize size{1200, 640};
};

// 0 when the picture was written; otherwise says why on standard error and answers 1.
int RunSnapshot(const SnapshotRequest& request);

}  // namespace scope
