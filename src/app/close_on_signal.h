// On POSIX systems, SIGTERM, SIGINT and SIGHUP close the window as the user would, so the window's
// own shut-down runs (generation stops, the channels are left at code 0) before the program ends.
// The signal handler only writes a byte to a pipe; the window's thread reads it through a socket
// notifier and closes the window from the message loop.
#pragma once

#include <QObject>
#include <array>
#include <csignal>

class QSocketNotifier;
class QWidget;

class CloseOnSignals final : public QObject {
  Q_OBJECT

 public:
  // Installs the handlers; only one instance may exist at a time. Throws std::system_error, with
  // nothing left installed, when the pipe or a handler cannot be set up.
  explicit CloseOnSignals(QWidget& window);
  CloseOnSignals(const CloseOnSignals&) = delete;
  CloseOnSignals& operator=(const CloseOnSignals&) = delete;
  CloseOnSignals(CloseOnSignals&&) = delete;
  CloseOnSignals& operator=(CloseOnSignals&&) = delete;
  // Puts the previous handlers back.
  ~CloseOnSignals() override;

  static constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};

 private:
  void CloseWindow();
  // Undoes whatever the constructor got done.
  void Uninstall();

  QWidget& window_;
  std::array<int, 2> pipe_{-1, -1};
  std::array<struct sigaction, kSignals.size()> previous_{};
  std::size_t installed_ = 0;
  QSocketNotifier* notifier_ = nullptr;
};
