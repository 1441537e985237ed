// On POSIX systems, SIGTERM, SIGINT and SIGHUP close the window as the user would, so the window's
// own shut-down runs (generation stops, the channels are left at code 0) before the program ends.
// The signal handler only writes a byte to a pipe; the window's thread reads it through a socket
// notifier and closes the window from the message loop.
//
// Once caught, the signals stay caught for the rest of the process: one that arrives after the
// window has closed (a second kill from a bench script, Ctrl+C pressed twice) while its stop
// sequence runs, or while the program ends, is noted in the pipe and changes nothing. A signal that
// the program was started with set to be ignored (under nohup, say) is left ignored.
#pragma once

#include <QObject>
#include <array>
#include <csignal>

class QSocketNotifier;
class QWidget;

class CloseOnSignals final : public QObject {
  Q_OBJECT

 public:
  // Catches the signals, the first time in the process; only one instance may exist at a time.
  // Throws std::system_error, with nothing caught, when the pipe or a handler cannot be set up.
  explicit CloseOnSignals(QWidget& window);
  CloseOnSignals(const CloseOnSignals&) = delete;
  CloseOnSignals& operator=(const CloseOnSignals&) = delete;
  CloseOnSignals(CloseOnSignals&&) = delete;
  CloseOnSignals& operator=(CloseOnSignals&&) = delete;
  // Stops closing the window; the signals stay caught.
  ~CloseOnSignals() override;

  static constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};

 private:
  void CloseWindow();

  QWidget& window_;
  QSocketNotifier* notifier_ = nullptr;
};
