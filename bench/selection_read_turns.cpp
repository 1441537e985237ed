// How long the window's thread is held while another program's 5 MB selection is read: xclip
// offers it, and SelectionReader reads it a few times over, each time timing every event the
// application handles (the longest is one turn of the reader), a 1 ms precise timer on the same
// thread recording the longest gap between its ticks, and the whole transfer. Qt's clipboard
// reading the same selection in one call is timed beside it. Prints figures; passes or fails
// nothing.
//
// Usage (needs an X display and xclip; scripts/xvfb.sh runs it on a private one):
//   scripts/xvfb.sh build/release/bin/selection_read_turns [runs]
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "selection_reader.h"
#include "tick_gaps.h"

namespace {

// 80,000 lines, 5.4 MB of UTF-8 with characters of one to four bytes.
QByteArray SelectionText() {
  QString text;
  for (int line = 0; line < 80'000; ++line) {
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
    }
    --depth_;
    return result;
  }

  qint64 TakeLongestEvent() { return std::exchange(longestEvent_, 0); }
  // The same in the thread's CPU time, which leaves out the time the machine gave to others.
  qint64 TakeLongestEventCpu() { return std::exchange(longestEventCpu_, 0); }
  // The class of the object that took the longest event.
  [[nodiscard]] const char* LongestReceiver() const { return longestReceiver_; }

 private:
  int depth_ = 0;
  qint64 longestEvent_ = 0;
  qint64 longestEventCpu_ = 0;
  const char* longestReceiver_ = "";
};

double Ms(qint64 nanoseconds) {
  return static_cast<double>(nanoseconds) / 1e6;
}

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

  xclip.kill();
  xclip.waitForFinished();
  return 0;
}
