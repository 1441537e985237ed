#include "close_on_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QWidget>
#include <array>
#include <cerrno>
#include <system_error>

namespace {

// The process's signal pipe, made before the first handler is installed and never closed, so a
// handler running on any thread at any time writes to this pipe and no other file.
volatile std::sig_atomic_t gSignalWriteEnd = -1;
int gSignalReadEnd = -1;
// Used on the window's thread only.
bool gSignalsCaught = false;
bool gWindowWatched = false;

// Async-signal-safe: one write, errno preserved. A full pipe already holds a pending close.
void NoteSignal(int /*signal*/) {
  const int savedErrno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(gSignalWriteEnd, &byte, 1);
  errno = savedErrno;
}

[[noreturn]] void ThrowLastError(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// The pipe, made at once close-on-exec (no child started meanwhile by another thread inherits it)
// and non-blocking (neither the handler nor the draining read can ever wait).
void MakeSignalPipe() {
  std::array<int, 2> ends{};
  if (pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) == -1) {
    ThrowLastError("pipe2");
  }
  gSignalReadEnd = ends[0];
  gSignalWriteEnd = ends[1];
}

// A signal whose action is SIG_IGN is left so. On failure the actions are put back as they were.
void InstallHandlers() {
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  std::array<struct sigaction, CloseOnSignals::kSignals.size()> previous{};
  std::size_t done = 0;
  for (; done < CloseOnSignals::kSignals.size(); ++done) {
    const int signal = CloseOnSignals::kSignals[done];
    if (sigaction(signal, nullptr, &previous[done]) == -1 ||
        (previous[done].sa_handler != SIG_IGN && sigaction(signal, &action, nullptr) == -1)) {
      const int error = errno;
      for (; done > 0; --done) {
        sigaction(CloseOnSignals::kSignals[done - 1], &previous[done - 1], nullptr);
      }
      throw std::system_error(error, std::generic_category(), "sigaction");
    }
  }
}

// Reads whatever the handler wrote, so the notifier fires again on the next signal only.
void DrainSignalPipe() {
  std::array<char, 16> bytes{};
  while (read(gSignalReadEnd, bytes.data(), bytes.size()) > 0) {
  }
}

}  // namespace

CloseOnSignals::CloseOnSignals(QWidget& window) : window_(window) {
  if (gWindowWatched) {
    throw std::system_error(std::make_error_code(std::errc::device_or_resource_busy),
                            "signals already close a window");
  }
  if (!gSignalsCaught) {
    if (gSignalReadEnd == -1) {
      MakeSignalPipe();
    }
    InstallHandlers();
    gSignalsCaught = true;
  }
  // A signal that came while no window was watched has been served by doing nothing.
  DrainSignalPipe();
  notifier_ = new QSocketNotifier(gSignalReadEnd, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &CloseOnSignals::CloseWindow);
  gWindowWatched = true;
}

CloseOnSignals::~CloseOnSignals() {
  gWindowWatched = false;
}

void CloseOnSignals::CloseWindow() {
  DrainSignalPipe();
  window_.close();
}
