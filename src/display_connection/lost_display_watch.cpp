#include <QCoreApplication>
#include <atomic>
#include <string>

#include "connection_loss.h"
#include "display_connection.h"
#include "stderr_line.h"

namespace {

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

LostDisplayWatch::LostDisplayWatch(const char* program) {
  if (const DisplayLost connectionLost = WatchApplicationConnection()) {
    Watch(program, connectionLost);
  }
}

LostDisplayWatch::LostDisplayWatch(const char* program, DisplayLost displayLost) {
  Watch(program, displayLost);
}

void LostDisplayWatch::Watch(const char* program, DisplayLost displayLost) {
  gLossLine = std::string(program) + ": the display was lost (" + VariableAsSet("DISPLAY") + ")";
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
  ForgetApplicationConnection();
}

void LostDisplayWatch::Check() {
  if (DisplayLostNow()) {
    timer_.stop();
    ReportLoss();
    QCoreApplication::exit(1);
  }
}
