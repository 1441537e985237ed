// Owns the clipboard of the display $DISPLAY names with a transfer that never ends:
// the lines of a log, numbered, over and over, in chunks of CHUNK_BYTES (65,536 unless told).
// Prints "owning" once it owns the clipboard, serves until SIGTERM or SIGINT, then prints the bytes
// it sent and how many transfers it started. log_pane_actions.py pastes from it.
//
// Usage: endless_owner [CHUNK_BYTES]
#include <signal.h>

#include <QByteArray>
#include <cstdio>
#include <cstdlib>

#include "x11_clients.h"

int main(int argc, char* argv[]) {
  const long chunk = argc > 1 ? std::atol(argv[1]) : 64 * 1024;
  if (chunk <= 0) {
    std::fputs("usage: endless_owner [CHUNK_BYTES]\n", stderr);
    return 2;
  }
  // Waited for below; blocked before the owner's thread starts, so that it inherits the mask.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  // 10,000 lines of 62 characters and a line feed, as the log's.
  QByteArray text;
  for (int line = 0; line < 10'000; ++line) {
    QByteArray row =
        "Error " + QByteArray::number(line) + " from Tervox_QueueMulti. A line of the log.";
    text += row.leftJustified(62, '.') + '\n';
  }
  long long sent = 0;
  int transfers = 0;
  {
    const test_support::SelectionOwner owner(
        "CLIPBOARD", test_support::EndlessOffer(text, static_cast<std::size_t>(chunk)));
    if (!owner.Owns()) {
      std::fputs("endless_owner: could not own the clipboard\n", stderr);
      return 1;
    }
    std::puts("owning");
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    sent = owner.BytesSent();
    transfers = owner.Transfers();
  }
  std::printf("sent %lld bytes in %d transfers\n", sent, transfers);
  return 0;
}
