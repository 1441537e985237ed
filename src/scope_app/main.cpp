// brellix-scope: shows the simulated board's trace as an oscilloscope would, following the file
// live; or, with --snapshot, draws one picture of it offscreen and exits.
#include <QApplication>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QStringList>
#include <variant>

#include "command_line.h"
#include "display_connection.h"
#include "program_icon.h"
#include "scope_window.h"
#include "snapshot.h"
#include "window_font.h"

int main(int argc, char** argv) {
  constexpr char kProgram[] = "brellix-scope";
  const scope::SnapshotOptions options;
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Shows the simulated board's output as an oscilloscope would.\n"
                     "With no trace, it finds the running brellix-test by itself and follows its "
                     "board live; with\n"
                     "several running it shows the newest, and the Board menu (%1) picks another.")
          .arg(scope::BoardMenuKey().toString(QKeySequence::NativeText)));
  parser.addOptions(options.All());
  parser.addPositionalArgument(
      QStringLiteral("trace"),
      QStringLiteral("A trace file (SIMBOARD_TRACE) to follow instead; --snapshot needs one."),
      QStringLiteral("[trace]"));
  if (const auto status = command_line::Parse(parser, kProgram, argc, argv)) {
    return *status;
  }
  const QStringList positional = parser.positionalArguments();
  if (positional.size() > 1) {
    return command_line::Refuse(
        kProgram,
        QStringLiteral("unexpected argument '%1' (it takes one trace)").arg(positional[1]));
  }

  if (parser.isSet(options.snapshot)) {
    const auto request = scope::ReadSnapshotRequest(parser, options);
    if (const auto* error = std::get_if<QString>(&request)) {
      return command_line::Refuse(kProgram, *error);
    }
    // No display at all: the picture is drawn offscreen, whatever the environment says.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    return scope::RunSnapshot(std::get<scope::SnapshotRequest>(request));
  }

  const auto application = OpenApplication(kProgram, argc, argv);
  QApplication::setApplicationName(QStringLiteral("Brellix Scope"));
  QApplication::setWindowIcon(ProgramIcon());
  // Boxes and dialogs in the system's font, or a plain sans-serif where the machine lacks it.
  QApplication::setFont(WithSansSerifFallbacks(QApplication::font()));
  scope::ScopeWindow window;
  window.show();
  if (!positional.isEmpty()) {
    window.OpenTrace(positional.front());
  } else {
    window.FollowBoards();
  }
  return QApplication::exec();
}
