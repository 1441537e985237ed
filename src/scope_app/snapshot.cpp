#include "snapshot.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>

#include "scope_painter.h"
#include "status_line.h"
#include "trace_follower.h"
#include "trace_reader.h"

namespace scope {
namespace {

void Complain(const QString& text) {
  std::fprintf(stderr, "brellix-scope: %s\n", qPrintable(text));
}

}  // namespace

int RunSnapshot(const SnapshotRequest& request) {
  TraceStore store;
  TraceReader reader(store);
  TraceFollower follower(request.trace.toStdWString());
  while (follower.Poll(reader).behind) {
  }
  if (follower.GetState() != TraceFollower::State::Following) {
    Complain(QStringLiteral("cannot read the trace %1").arg(request.trace));
    return 1;
  }
  reader.Finish();

  // With neither given, the whole trace; with a start only, from there to the end.
  const SweepWindow whole = WholeTrace(store);
  SweepWindow window = whole;
  if (request.fromS) {
    window.fromUs = std::llround(*request.fromS * 1e6);
    window.spanUs = whole.fromUs + whole.spanUs - window.fromUs;
  }
  if (request.spanS) {
    window.spanUs = std::llround(*request.spanS * 1e6);
  }
  if (window.spanUs <= 0) {
    window.spanUs = whole.spanUs;
  }

  QImage image(request.size, QImage::Format_RGB32);
  {
    QPainter painter(&image);
    const QString footer = QString::fromStdString(StatusLine(reader, window));
    PaintScope(painter, image.rect(), store, window, {request.stacked, footer, std::nullopt});
  }
  if (!image.save(request.output, "PNG")) {
    Complain(QStringLiteral("cannot write the picture %1").arg(request.output));
    return 1;
  }
  if (reader.BadLines() > 0) {
    Complain(QStringLiteral("%1 of %2 lines were not trace lines (first: line %3)")
                 .arg(reader.BadLines())
                 .arg(reader.Lines())
                 .arg(reader.FirstBadLine()));
  }
  if (!store.HasOutput()) {
    Complain(QStringLiteral("the trace holds no output"));
  }
  return 0;
}

}  // namespace scope
