// How long the window's thread is held while another program's 5 MB selection is read: xclip
// offers it, and SelectionReader reads it a few times over, each time timing every event the
// application handles (the longest is one turn of the reader), a 1 ms precise timer on the same
// thread recording the longest gap between its ticks, and the whole transfer. Qt's clipboard
// reading the same selection in one call is timed beside it.
//
// Then the other way: 10, 50 and 200 programs at once read a log pane's copy of 1 MB from
// SelectionServer, with the same longest event and gap, the most chunks the server wrote in one
// turn, and the whole.
//
// Last, a paste from another program that never ends (chunks of 64 KiB and of
// 1 MiB) into a shown pane, which reads it no faster than it puts it in and stops at
// LogPane::kPasteLimitUnits: the same longest event and gap, what went in and the whole; then one
// that Escape ends after two seconds: how long the key and the rest of the paste took. Prints
// figures; passes or fails nothing.
//
// Usage (needs an X display and xclip; scripts/xvfb.sh runs it on a private one):
//   scripts/xvfb.sh build/release/bin/selection_read_turns [runs]
#include <sys/socket.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "log_pane.h"
#include "selection_reader.h"
#include "selection_server.h"
#include "tick_gaps.h"
#include "x11_clients.h"
#include "xcb_support.h"

namespace {

using logpane::InternAtoms;
using logpane::LogPane;
using logpane::SelectionReader;
using logpane::SelectionServer;
using logpane::XcbPointer;
using test_support::EndlessOffer;
using test_support::OtherClient;
using test_support::SelectionOwner;

// 80,000 lines, 5.4 MB of UTF-8 with characters of one to four bytes.
QByteArray SelectionText(int lines = 80'000) {
  QString text;
  for (int line = 0; line < lines; ++line) {
    text += QStringLiteral("%1 Error 42 from Tervox_QueueMulti, Größe 電圧 🎛 Hub 1/8\n")
                .arg(line, 6);
  }
  return text.toUtf8();
}

qint64 ThreadCpuTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Times every event it delivers from the event loop, not those sent from inside another.
class TimedApplication final : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    if (depth_ > 0) {
      return QApplication::notify(receiver, event);
    }
    ++depth_;
    QElapsedTimer took;
    took.start();
    const qint64 cpuBefore = ThreadCpuTime();
    const bool result = QApplication::notify(receiver, event);
    longestEventCpu_ = std::max(longestEventCpu_, ThreadCpuTime() - cpuBefore);
    if (took.nsecsElapsed() > longestEvent_) {
      longestEvent_ = took.nsecsElapsed();
      longestReceiver_ = receiver->metaObject()->className();
      longestEnded_ = std::chrono::steady_clock::now();
    }
    --depth_;
    return result;
  }

  qint64 TakeLongestEvent() { return std::exchange(longestEvent_, 0); }
  // The same in the thread's CPU time, which leaves out the time the machine gave to others.
  qint64 TakeLongestEventCpu() { return std::exchange(longestEventCpu_, 0); }
  // The class of the object that took the longest event.
  [[nodiscard]] const char* LongestReceiver() const { return longestReceiver_; }
  // When the longest event ended.
  [[nodiscard]] std::chrono::steady_clock::time_point LongestEnded() const { return longestEnded_; }

 private:
  int depth_ = 0;
  qint64 longestEvent_ = 0;
  qint64 longestEventCpu_ = 0;
  const char* longestReceiver_ = "";
  std::chrono::steady_clock::time_point longestEnded_;
};

double Ms(qint64 nanoseconds) {
  return static_cast<double>(nanoseconds) / 1e6;
}

// Programs reading the clipboard at once, as windows of one client of the X server on a thread of
// its own: each window asks for the clipboard as UTF-8 into a property of its own, and takes
// (deletes) whatever comes there, the announcement of chunks and then each chunk, at once.
class Readers : private OtherClient {
 public:
  explicit Readers(int count) : OtherClient(XCB_EVENT_MASK_NO_EVENT), count_(count) {
    const std::array<xcb_atom_t, 4> atoms = InternAtoms(
        connection_, std::array<const char*, 4>{"CLIPBOARD", "UTF8_STRING", "INCR", "BENCH_READ"});
    incr_ = atoms[2];
    property_ = atoms[3];
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const std::array<std::uint32_t, 1> events{XCB_EVENT_MASK_PROPERTY_CHANGE};
    for (int i = 0; i < count; ++i) {
      const xcb_window_t window = xcb_generate_id(connection_);
      xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0,
                        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                        events.data());
      xcb_convert_selection(connection_, window, atoms[0], atoms[1], property_, XCB_CURRENT_TIME);
    }
    xcb_flush(connection_);
    Run([this] { Read(); });
  }
  Readers(const Readers&) = delete;
  Readers& operator=(const Readers&) = delete;
  Readers(Readers&&) = delete;
  Readers& operator=(Readers&&) = delete;
  ~Readers() { Stop(); }

  // Every reader has had the empty chunk that ends its transfer.
  [[nodiscard]] bool Done() const { return finished_ == count_; }
  [[nodiscard]] qint64 Bytes() const { return bytes_; }

 private:
  void Read() {
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
      const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
      if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && notify->atom == property_ &&
          notify->state == XCB_PROPERTY_NEW_VALUE) {
        Take(notify->window);
      }
      std::free(event);
      xcb_flush(connection_);
    }
  }

  void Take(xcb_window_t window) {
    const XcbPointer<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection_,
                               xcb_get_property(connection_, 1, window, property_,
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, 0x7fffffff / 4),
                               nullptr));
    // Nothing there (taken already), or the announcement.
    if (reply == nullptr || reply->type == XCB_NONE || reply->type == incr_) {
      return;
    }
    const int length = xcb_get_property_value_length(reply.get());
    bytes_ += length;
    finished_ += length == 0 ? 1 : 0;
  }

  const int count_;
  xcb_atom_t incr_ = XCB_NONE;
  xcb_atom_t property_ = XCB_NONE;
  std::atomic<qint64> bytes_{0};
  std::atomic<int> finished_{0};
};

}  // namespace

int main(int argc, char* argv[]) {
  TimedApplication application(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const QByteArray text = SelectionText();
  const qsizetype characters = QString::fromUtf8(text).size();

  QProcess xclip;
  xclip.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-i"),
                                        QStringLiteral("-selection"), QStringLiteral("clipboard")});
  xclip.write(text);
  xclip.closeWriteChannel();
  if (!QTest::qWaitFor(
          [&xclip] { return xclip.readAllStandardError().contains("Waiting for selection"); },
          10000)) {
    std::fputs("xclip did not take the clipboard\n", stderr);
    return 1;
  }
  std::printf("selection: %lld bytes of UTF-8, %lld UTF-16 units, offered by xclip\n",
              static_cast<long long>(text.size()), static_cast<long long>(characters));

  TickGaps gaps;
  QElapsedTimer construction;
  construction.start();
  SelectionReader reader;
  std::printf("SelectionReader's construction, which opens its X connection: %.2f ms\n\n",
              Ms(construction.nsecsElapsed()));
  qsizetype arrived = 0;
  int chunks = 0;
  bool done = false;
  bool failed = false;
  QObject::connect(&reader, &SelectionReader::Chunk, &reader, [&](const QString& chunk) {
    arrived += chunk.size();
    ++chunks;
  });
  QObject::connect(&reader, &SelectionReader::Finished, &reader, [&done] { done = true; });
  QObject::connect(&reader, &SelectionReader::Failed, &reader, [&] { done = failed = true; });

  for (int run = 1; run <= runs; ++run) {
    arrived = 0;
    chunks = 0;
    done = failed = false;
    QTest::qWait(200);
    application.TakeLongestEvent();
    gaps.TakeLongest();
    QElapsedTimer total;
    total.start();
    if (!reader.Start(QClipboard::Clipboard)) {
      std::fputs("the reader cannot read here\n", stderr);
      return 1;
    }
    const qint64 start = total.nsecsElapsed();
    while (!done) {
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const qint64 took = total.nsecsElapsed();
    const qint64 longestGap = gaps.TakeLongest();
    const char* receiver = application.LongestReceiver();
    const qint64 longestEvent = application.TakeLongestEvent();
    const qint64 longestEventCpu = application.TakeLongestEventCpu();
    const char* outcome = failed ? " (failed)" : arrived != characters ? " (text differs)" : "";
    std::printf(
        "run %d%s: Start() %.2f ms, longest event %.2f ms (%s), longest in CPU time %.2f ms, "
        "longest gap %.2f ms, total %.0f ms, %d chunks\n",
        run, outcome, Ms(start), Ms(longestEvent), receiver, Ms(longestEventCpu), Ms(longestGap),
        Ms(took), chunks);
    std::fflush(stdout);
  }

  // Qt reads it inside one call, the whole transfer and its decoding in one event of the loop.
  QTest::qWait(200);
  gaps.TakeLongest();
  QElapsedTimer qtRead;
  qtRead.start();
  const qsizetype qtCharacters = QGuiApplication::clipboard()->mimeData()->text().size();
  const qint64 qtTook = qtRead.nsecsElapsed();
  std::printf("\nQClipboard::mimeData()->text()%s: %.2f ms in one event\n",
              qtCharacters == characters ? "" : " (text differs)", Ms(qtTook));

  // The pane's copy, which takes the clipboard from xclip; SelectionServer serves it.
  LogPane pane;
  pane.setPlainText(QString::fromUtf8(SelectionText(15'000)));
  const qint64 copyBytes = pane.toPlainText().toUtf8().size();
  pane.selectAll();
  pane.copy();
  if (!QTest::qWaitFor([] { return QGuiApplication::clipboard()->ownsClipboard(); }, 10000)) {
    std::fputs("the pane did not take the clipboard\n", stderr);
    return 1;
  }
  std::printf(
      "\nthe pane's copy: %lld bytes of UTF-8, at most %d writes (chunks of %lld units) a turn\n",
      static_cast<long long>(copyBytes), SelectionServer::kWritesPerTurn,
      static_cast<long long>(SelectionServer::kChunkUnits));
  for (const int count : {10, 50, 200}) {
    QTest::qWait(200);
    application.TakeLongestEvent();
    gaps.TakeLongest();
    QElapsedTimer total;
    total.start();
    const Readers readers(count);
    // The application's own loop, which QTest::qWaitFor's pauses between its rounds would slow.
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&readers, &loop] {
      if (readers.Done()) {
        loop.quit();
      }
    });
    poll.start();
    QTimer::singleShot(300'000, &loop, &QEventLoop::quit);
    loop.exec();
    const bool served = readers.Done();
    const qint64 took = total.nsecsElapsed();
    const qint64 longestGap = gaps.TakeLongest();
    const char* receiver = application.LongestReceiver();
    const qint64 longestEvent = application.TakeLongestEvent();
    const qint64 longestEventCpu = application.TakeLongestEventCpu();
    const char* outcome = !served                                ? " (not finished)"
                          : readers.Bytes() != count * copyBytes ? " (text differs)"
                                                                 : "";
    std::printf(
        "%d readers at once%s: longest event %.2f ms (%s), longest in CPU time %.2f ms, longest "
        "gap %.2f ms, most writes in a turn %d, total %.0f ms\n",
        count, outcome, Ms(longestEvent), receiver, Ms(longestEventCpu), Ms(longestGap),
        SelectionServer::MostWritesInATurn(), Ms(took));
    std::fflush(stdout);
  }

  // A paste that never ends. The owner takes the clipboard from the pane's copy.
  std::printf(
      "\na paste from another program that never ends, into a shown pane of 256 x 176, "
      "stopped at %lld units:\n",
      static_cast<long long>(LogPane::kPasteLimitUnits));
  const auto pasteEndlessly = [&](std::uint32_t chunkBytes, int escapeAfterMs) {
    const SelectionOwner owner("CLIPBOARD", EndlessOffer(SelectionText(10'000), chunkBytes));
    if (!owner.Owns() ||
        !QTest::qWaitFor([] { return !QGuiApplication::clipboard()->ownsClipboard(); }, 10000)) {
      std::fputs("the endless owner did not take the clipboard\n", stderr);
      return false;
    }
    LogPane endless;
    endless.resize(256, 176);
    endless.show();
    if (!QTest::qWaitForWindowExposed(&endless)) {
      std::fputs("the pane was not shown\n", stderr);
      return false;
    }
    QTest::qWait(200);
    application.TakeLongestEvent();
    application.TakeLongestEventCpu();
    gaps.TakeLongest();
    QElapsedTimer total;
    total.start();
    const auto started = std::chrono::steady_clock::now();
    QTest::keyClick(&endless, Qt::Key_V, Qt::ControlModifier);
    if (!endless.EditsPending()) {
      std::fputs("the pane did not start the paste\n", stderr);
      return false;
    }
    qint64 escapeKey = -1;
    qint64 escapedAt = -1;
    qsizetype atEscape = 0;
    while (endless.EditsPending() && total.elapsed() < 300'000) {
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
      if (escapeAfterMs >= 0 && escapedAt < 0 && total.elapsed() >= escapeAfterMs) {
        atEscape = endless.document()->characterCount() - 1;
        escapedAt = total.nsecsElapsed();
        QTest::keyClick(&endless, Qt::Key_Escape);
        escapeKey = total.nsecsElapsed() - escapedAt;
      }
    }
    const qint64 took = total.nsecsElapsed();
    // The tick after the paste's last turn, which counts that turn's gap.
    QTest::qWait(100);
    const qint64 longestGap = gaps.TakeLongest();
    const char* receiver = application.LongestReceiver();
    const double longestAt =
        std::chrono::duration<double, std::milli>(application.LongestEnded() - started).count();
    const qint64 longestEvent = application.TakeLongestEvent();
    const qint64 longestEventCpu = application.TakeLongestEventCpu();
    const qsizetype pasted = endless.document()->characterCount() - 1;
    const char* outcome = endless.EditsPending()                ? " (not finished)"
                          : escapeAfterMs >= 0 && escapedAt < 0 ? " (ended before Escape)"
                                                                : "";
    if (escapeAfterMs < 0) {
      std::printf(
          "chunks of %u bytes%s: longest event %.2f ms (%s, ended at %.0f ms), longest in CPU "
          "time %.2f ms, longest gap %.2f ms, %lld units pasted, total %.0f ms, the owner sent "
          "%lld bytes\n",
          chunkBytes, outcome, Ms(longestEvent), receiver, longestAt, Ms(longestEventCpu),
          Ms(longestGap), static_cast<long long>(pasted), Ms(took),
          static_cast<long long>(owner.BytesSent()));
    } else {
      std::printf(
          "chunks of %u bytes, Escape after %d ms%s: longest event %.2f ms (%s, ended at %.0f "
          "ms), longest in CPU time %.2f ms, longest gap %.2f ms; %lld units in at the key, %lld "
          "at the end; the key %.2f ms, the paste ended %.1f ms after it\n",
          chunkBytes, escapeAfterMs, outcome, Ms(longestEvent), receiver, longestAt,
          Ms(longestEventCpu), Ms(longestGap), static_cast<long long>(atEscape),
          static_cast<long long>(pasted), Ms(escapeKey), Ms(took - escapedAt));
    }
    std::fflush(stdout);
    return true;
  };
  const bool endlessDone = pasteEndlessly(64 * 1024, -1) && pasteEndlessly(1024 * 1024, -1) &&
                           pasteEndlessly(64 * 1024, 2000);

  xclip.kill();
  xclip.waitForFinished();
  return endlessDone ? 0 : 1;
}
