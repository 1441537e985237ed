#include <QGuiApplication>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "display_connection.h"
#include "stderr_line.h"

namespace {

// A message Qt gave while the display was being opened, with its context's texts kept.
struct HeldMessage {
  QtMsgType type;
  std::string file;
  int line;
  std::string function;
  std::string category;
  QString text;
};

// While the application object is made: the messages held back, on whichever thread Qt gave
// them, the handler they go to once the display is open, and the program that names the line.
std::mutex gHeldMutex;
std::vector<HeldMessage> gHeldMessages;
QtMessageHandler gHandlerBeforeOpening = nullptr;
const char* gOpeningProgram = nullptr;

const char* NullIfEmpty(const std::string& text) {
  return text.empty() ? nullptr : text.c_str();
}

// Qt gives a fatal message when no platform could be started, and aborts once this returns.
void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    std::string line = std::string(gOpeningProgram) + ": no display could be opened (" +
                       VariableAsSet("DISPLAY") + ", " + VariableAsSet("WAYLAND_DISPLAY");
    if (std::getenv("QT_QPA_PLATFORM") != nullptr) {
      line += ", " + VariableAsSet("QT_QPA_PLATFORM");
    }
    SayOnStderr(line + ")");
    // Qt is half set up, so none of its exit hooks may run; what the process's libraries registered
    // for a quick exit does (a board's live output is withdrawn). On Windows the system removes
    // that file with the process.
#ifdef _WIN32
    std::_Exit(1);
#else
    std::quick_exit(1);
#endif
  }
  // Qt probes the user's runtime folder for a Wayland display and, where XDG_RUNTIME_DIR is unset
  // (a shell over su, a service), warns that it falls back to one in /tmp. Neither program uses
  // Qt's runtime folder, and the live output has a fallback of its own, so the warning only alarms.
  if (text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) {
    return;
  }
  const std::lock_guard lock(gHeldMutex);
  gHeldMessages.push_back({type, context.file != nullptr ? context.file : "", context.line,
                           context.function != nullptr ? context.function : "",
                           context.category != nullptr ? context.category : "", text});
}

}  // namespace

std::unique_ptr<QApplication> OpenApplication(const char* program, int& argc, char** argv) {
  gOpeningProgram = program;
  gHandlerBeforeOpening = qInstallMessageHandler(HoldMessage);
  auto application = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(gHandlerBeforeOpening);
  std::vector<HeldMessage> held;
  {
    const std::lock_guard lock(gHeldMutex);
    held = std::exchange(gHeldMessages, {});
  }
  for (const HeldMessage& message : held) {
    const QMessageLogContext context(NullIfEmpty(message.file), message.line,
                                     NullIfEmpty(message.function), NullIfEmpty(message.category));
    gHandlerBeforeOpening(message.type, context, message.text);
  }
  return application;
}
