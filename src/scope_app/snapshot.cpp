/*
 * Turns a parsed command line into a checked request, then carries it out in one pass.
 * ReadSnapshotRequest prints nothing and hands a refusal back as text, while RunSnapshot reports
 * on standard error itself. The run reads the trace to its end, settles the time window in whole
 * microseconds and only then paints and saves, since the default window depends on all that was
 * read.
 */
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

// Seconds on the trace's clock, a number of them that the microsecond clock holds; nothing when
// the option is not given, and `ok` cleared when it is not such a number.
std::optional<double> Seconds(const QCommandLineParser& parser, const QCommandLineOption& option,
                              bool& ok) {
  if (!parser.isSet(option)) {
    return std::nullopt;
  }
  bool parsed = false;
  const double value = parser.value(option).toDouble(&parsed);
  ok = ok && parsed && std::isfinite(value) && std::abs(value) < 1e9;
  return value;
}

}  // namespace

std::variant<SnapshotRequest, QString> ReadSnapshotRequest(const QCommandLineParser& parser,
                                                           const SnapshotOptions& options) {
  const QStringList positional = parser.positionalArguments();
  if (positional.isEmpty()) {
    return QStringLiteral("--snapshot needs a trace");
  }
  SnapshotRequest request;
  request.trace = positional.front();
  request.output = parser.value(options.snapshot);
  bool ok = true;
  request.fromS = Seconds(parser, options.from, ok);
  request.spanS = Seconds(parser, options.span, ok);
  if (!ok || (request.spanS && *request.spanS <= 0)) {
    return QStringLiteral("--from and --span take seconds, and a span above 0");
  }
  request.stacked = !parser.isSet(options.overlaid);
  if (parser.isSet(options.size)) {
    const QStringList parts = parser.value(options.size).split(QLatin1Char('x'));
    // toInt answers 0 for text that is no number, so "800xabc" and a wrong count of parts both
    // fall to the minimum check below.
    const int width = parts.size() == 2 ? parts[0].toInt() : 0;
    const int height = parts.size() == 2 ? parts[1].toInt() : 0;
    if (width < 200 || height < 120 || width > 10000 || height > 10000) {
      return QStringLiteral("--size takes <width>x<height>, 200x120 to 10000x10000");
    }
    request.size = QSize(width, height);
  }
  return request;
}

int RunSnapshot(const SnapshotRequest& request) {
  TraceStore store;
  TraceReader reader(store);
  TraceFollower follower(request.trace.toStdWString());
  // Each Poll may leave more to read, so the state is judged only once the follower has caught up.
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
  // A start alone moves the beginning and keeps the end: a trace from 0 to 10 s with --from 2.5
  // leaves 7.5 s. A span given as well replaces that length.
  if (request.fromS) {
    window.fromUs = std::llround(*request.fromS * 1e6);
    window.spanUs = whole.fromUs + whole.spanUs - window.fromUs;
  }
  if (request.spanS) {
    window.spanUs = std::llround(*request.spanS * 1e6);
  }
  // Reached when the start lies at or past the trace's end, or the span rounds to 0 microseconds;
  // the window then keeps its start and takes the whole trace's length.
  if (window.spanUs <= 0) {
    window.spanUs = whole.spanUs;
  }

  QImage image(request.size, QImage::Format_RGB32);
  {
    // The painter lives in its own block so that it has finished with the image before the save.
    QPainter painter(&image);
    const QString footer = QString::fromStdString(StatusLine(reader, window));
    PaintScope(painter, image.rect(), store, window, {request.stacked, footer, std::nullopt});
  }
  if (!image.save(request.output, "PNG")) {
    Complain(QStringLiteral("cannot write the picture %1").arg(request.output));
    return 1;
  }
  // From here on the picture is written, so these are remarks only and the answer stays 0.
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
