#include "display_connection.h"

#include <QGuiApplication>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace {

// "NAME=value", or "NAME is not set".
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') {
    return std::string(name) + " is not set";
  }
  return std::string(name) + '=' + value;
}

void SayOnStderr(const std::string& line) {
  std::fputs((line + '\n').c_str(), stderr);
  std::fflush(stderr);
}

// A message Qt gave while the display was being opened, with its context's texts kept.
struct HeldMessage {
  QtMsgType type;
  std::string file;
  int line;
  std::string function;
  std::string category;
  QString text;
};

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
                       Variable("DISPLAY") + ", " + Variable("WAYLAND_DISPLAY");
    if (std::getenv("QT_QPA_PLATFORM") != nullptr) {
      line += ", " + Variable("QT_QPA_PLATFORM");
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

#if QT_CONFIG(xcb)
std::atomic<xcb_connection_t*> gWatchedConnection{nullptr};

bool XConnectionBroken() {
  xcb_connection_t* connection = gWatchedConnection.load();
  return connection != nullptr && xcb_connection_has_error(connection) != 0;
}
#endif

// What tells of the loss, and whether it has been reported; the message handler reads them on
// whichever thread Qt gives a message.
std::atomic<LostDisplayWatch::DisplayLost> gDisplayLost{nullptr};
std::atomic<bool> gLossReported{false};
std::string gLossLine;
QtMessageHandler gHandlerBeforeWatch = nullptr;

bool DisplayLostNow() {
  const LostDisplayWatch::DisplayLost displayLost = gDisplayLost.load();
  return displayLost != nullptr && displayLost();
}

void ReportLoss() {
  if (!gLossReported.exchange(true)) {
    SayOnStderr(gLossLine);
  }
}

// Qt's word on a broken connection ("Did the X11 server die?") and whatever follows from it gives
// way to the program's one line.
void PassOnUnlessLost(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (gLossReported.load() || DisplayLostNow()) {
    ReportLoss();
    return;
  }
  gHandlerBeforeWatch(type, context, text);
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

LostDisplayWatch::LostDisplayWatch(const char* program) {
#if QT_CONFIG(xcb)
  if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
    gWatchedConnection = x11->connection();
    Watch(program, XConnectionBroken);
  }
#else
  static_cast<void>(program);
#endif
}

LostDisplayWatch::LostDisplayWatch(const char* program, DisplayLost displayLost) {
  Watch(program, displayLost);
}

void LostDisplayWatch::Watch(const char* program, DisplayLost displayLost) {
  gLossLine = std::string(program) + ": the display was lost (" + Variable("DISPLAY") + ")";
  gDisplayLost = displayLost;
  // Stays installed to the end of the process, so that nothing Qt says after the loss, while the
  // program ends, follows the one line.
  if (gHandlerBeforeWatch == nullptr) {
    gHandlerBeforeWatch = qInstallMessageHandler(PassOnUnlessLost);
  }
  timer_.setInterval(kDisplayCheckInterval);
  connect(&timer_, &QTimer::timeout, this, &LostDisplayWatch::Check);
  timer_.start();
}

// The X connection goes with the application object, after this.
LostDisplayWatch::~LostDisplayWatch() {
  gDisplayLost = nullptr;
#if QT_CONFIG(xcb)
  gWatchedConnection = nullptr;
#endif
}

void LostDisplayWatch::Check() {
  if (DisplayLostNow()) {
    timer_.stop();
    ReportLoss();
    QCoreApplication::exit(1);
  }
}
