// brellix-scope: shows the simulated board's trace as an oscilloscope would, following the file
// live; or, with --snapshot, draws one picture of it offscreen and exits.
#include <QApplication>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QStringList>
#include <cstdio>

#include "command_line.h"
#include "display_connection.h"
#include "program_icon.h"
#include "scope_window.h"
#include "snapshot.h"

namespace {

struct Options {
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
};

int Usage(const QString& error) {
  std::fprintf(stderr,
               "brellix-scope: %s\nusage: brellix-scope [trace]\n"
               "       brellix-scope --snapshot out.png [--from S] [--span S] [--overlaid] "
               "[--size WxH] trace\n",
               qPrintable(error));
  return 2;
}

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

int main(int argc, char** argv) {
  const Options options;
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Shows the simulated board's output as an oscilloscope would.\n"
                     "With no trace, it finds the running brellix-test by itself and follows its "
                     "board live; with\n"
                     "several running it shows the newest, and the Board menu (B) picks another."));
  parser.addOptions({options.snapshot, options.from, options.span, options.overlaid, options.size});
  parser.addPositionalArgument(
      QStringLiteral("trace"),
      QStringLiteral("A trace file (SIMBOARD_TRACE) to follow instead; --snapshot needs one."),
      QStringLiteral("[trace]"));
  if (const auto status = command_line::Parse(parser, "brellix-scope", argc, argv)) {
    return *status;
  }
  const QStringList positional = parser.positionalArguments();
  if (positional.size() > 1) {
    return Usage(QStringLiteral("one trace at a time"));
  }

  if (parser.isSet(options.snapshot)) {
    if (positional.isEmpty()) {
      return Usage(QStringLiteral("--snapshot needs a trace"));
    }
    scope::SnapshotRequest request;
    request.trace = positional.front();
    request.output = parser.value(options.snapshot);
    bool ok = true;
    request.fromS = Seconds(parser, options.from, ok);
    request.spanS = Seconds(parser, options.span, ok);
    if (!ok || (request.spanS && *request.spanS <= 0)) {
      return Usage(QStringLiteral("--from and --span take seconds, and a span above 0"));
    }
    request.stacked = !parser.isSet(options.overlaid);
    if (parser.isSet(options.size)) {
      const QStringList parts = parser.value(options.size).split(QLatin1Char('x'));
      const int width = parts.size() == 2 ? parts[0].toInt() : 0;
      const int height = parts.size() == 2 ? parts[1].toInt() : 0;
      if (width < 200 || height < 120 || width > 10000 || height > 10000) {
        return Usage(QStringLiteral("--size takes <width>x<height>, 200x120 to 10000x10000"));
      }
      request.size = QSize(width, height);
    }
    // No display at all: the picture is drawn offscreen, whatever the environment says.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    return scope::RunSnapshot(request);
  }

  const auto application = OpenApplication("brellix-scope", argc, argv);
  QApplication::setApplicationName(QStringLiteral("Brellix Scope"));
  QApplication::setWindowIcon(ProgramIcon());
  scope::ScopeWindow window;
  window.show();
  if (!positional.isEmpty()) {
    window.OpenTrace(positional.front());
  } else {
    window.FollowBoards();
  }
  return QApplication::exec();
}
