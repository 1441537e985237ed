// `brellix-scope --snapshot out.png [--from S] [--span S] trace`: reads the trace as it stands,
// draws one sweep into an image with its status line and saves it. Needs no display.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QSize>
#include <QString>
#include <optional>
#include <variant>

namespace scope {

struct SnapshotRequest {
  QString trace;
  QString output;
  std::optional<double> fromS;  // default: the start of the trace
  std::optional<double> spanS;  // default: to the end of the trace
  bool stacked = true;
  QSize size{1200, 640};
};

// The snapshot's options, for the program's command line.
struct SnapshotOptions {
  QCommandLineOption snapshot{QStringLiteral("snapshot"),
                              QStringLiteral("Draw the trace into <png> offscreen and exit."),
                              QStringLiteral("png")};
  QCommandLineOption from{QStringLiteral("from"),
                          QStringLiteral("Snapshot from <seconds> on the trace's clock."),
                          QStringLiteral("seconds")};
  QCommandLineOption span{QStringLiteral("span"),
                          QStringLiteral("Snapshot <seconds> of the trace."),
                          QStringLiteral("seconds")};
  QCommandLineOption overlaid{QStringLiteral("overlaid"),
                              QStringLiteral("Draw the channels on one another, not stacked.")};
  QCommandLineOption size{QStringLiteral("size"),
                          QStringLiteral("Snapshot size, <width>x<height> (1200x640)."),
                          QStringLiteral("size")};

  QList<QCommandLineOption> All() const { return {snapshot, from, span, overlaid, size}; }
};

// The picture that a parsed command line with --snapshot asks for, of its one positional
// argument; or why its options are refused, in words to follow the program's name.
std::variant<SnapshotRequest, QString> ReadSnapshotRequest(const QCommandLineParser& parser,
                                                           const SnapshotOptions& options);

// 0 when the picture was written; otherwise says why on standard error and answers 1.
int RunSnapshot(const SnapshotRequest& request);

}  // namespace scope
