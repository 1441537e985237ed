#include "close_on_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <system_error>

namespace {

// The write end of the pipe, read by the handler; set before the handlers are installed and reset
// after they are removed.
volatile std::sig_atomic_t gSignalWriteEnd = -1;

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

// Non-blocking, so neither the handler nor the draining read can ever wait.
void SetUpPipeEnd(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags == -1 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) == -1 ||
      fcntl(fd, F_SETFD, FD_CLOEXEC) == -1) {
    ThrowLastError("fcntl");
  }
}

}  // namespace

CloseOnSignals::CloseOnSignals(QWidget& window) : window_(window) {
  if (gSignalWriteEnd != -1) {
    throw std::system_error(std::make_error_code(std::errc::device_or_resource_busy),
                            "signals already close a window");
  }
  if (pipe(pipe_.data()) == -1) {
    ThrowLastError("pipe");
  }
  try {
    for (const int fd : pipe_) {
      SetUpPipeEnd(fd);
    }
    gSignalWriteEnd = pipe_[1];
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &CloseOnSignals::CloseWindow);

    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (; installed_ < kSignals.size(); ++installed_) {
      if (sigaction(kSignals[installed_], &action, &previous_[installed_]) == -1) {
        ThrowLastError("sigaction");
      }
    }
  } catch (...) {
    Uninstall();
    throw;
  }
}

CloseOnSignals::~CloseOnSignals() {
  Uninstall();
}

void CloseOnSignals::Uninstall() {
  for (; installed_ > 0; --installed_) {
    sigaction(kSignals[installed_ - 1], &previous_[installed_ - 1], nullptr);
  }
  gSignalWriteEnd = -1;
  delete notifier_;  // before its descriptor closes
  notifier_ = nullptr;
  for (int& fd : pipe_) {
    if (fd != -1) {
      close(fd);
      fd = -1;
    }
  }
}

void CloseOnSignals::CloseWindow() {
  std::array<char, 16> bytes{};
  while (read(pipe_[0], bytes.data(), bytes.size()) > 0) {
  }
  window_.close();
}
