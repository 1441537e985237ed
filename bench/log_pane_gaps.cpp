// The log pane's own share of the window thread's time, with no X server in between: the pane on
// Qt's offscreen platform, a 1 ms precise timer on the same thread recording the longest gap
// between its ticks while each action and whatever it leaves queued runs, against an idle row.
// Pastes go through the process's own clipboard. Prints figures; passes or fails nothing.
//
// Usage: QT_QPA_PLATFORM=offscreen log_pane_gaps
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>

#include "log_pane.h"
#include "tick_gaps.h"

namespace {

using logpane::LogPane;

constexpr int kLines = 80'000;
constexpr int kLineChars = 62;
constexpr qsizetype kLongLineChars = 100'000;

QString LogText() {
  QString text;
  for (int line = 0; line < kLines; ++line) {
    text += QStringLiteral("Error %1 from Tervox_QueueMulti. A line of the log.")
                .arg(line)
                .leftJustified(kLineChars, u'.') +
            u'\n';
  }
  return text;
}

// Lines of 33 to 91 characters, as a log of varied messages has.
QString RaggedLogText() {
  QString text;
  for (int line = 0; line < kLines; ++line) {
    text += QStringLiteral("Error %1 from Tervox_QueueMulti.")
                .arg(line)
                .leftJustified(33 + line * 7919 % 59, u'.') +
            u'\n';
  }
  return text;
}

bool Show(LogPane& pane) {
  pane.resize(256, 176);
  pane.show();
  if (!QTest::qWaitForWindowExposed(&pane)) {
    std::fprintf(stderr, "log_pane_gaps: the pane was not shown\n");
    return false;
  }
  return true;
}

class GapMeter {
 public:
  // Runs `setUp` unmeasured, then the action, then the event loop until the pane has no paste or
  // save under way and 200 ms more.
  void Measure(const char* label, LogPane& pane, const std::function<void()>& action,
               const std::function<void()>& setUp = {}) {
    if (setUp) {
      setUp();
    }
    gaps_.TakeLongest();
    QElapsedTimer took;
    took.start();
    action();
    while (pane.EditsPending() || pane.Saving()) {
      QApplication::processEvents();
    }
    const qint64 busyMs = took.elapsed();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200) {
      QApplication::processEvents();
    }
    std::printf("%-44s %8.1f ms %8lld ms\n", label, static_cast<double>(gaps_.TakeLongest()) / 1e6,
                static_cast<long long>(busyMs));
    std::fflush(stdout);
  }

 private:
  TickGaps gaps_;
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  const QString log = LogText();
  const QString raggedLog = RaggedLogText();
  LogPane pane;
  if (!Show(pane)) {
    return 1;
  }
  QClipboard& clipboard = *QApplication::clipboard();
  GapMeter meter;

  std::printf("%-44s %11s %11s\n", "action", "worst gap", "until done");
  meter.Measure("idle", pane, [] {});
  meter.Measure("paste of 5 MB into the empty log", pane, [&] {
    clipboard.setText(log);
    pane.paste();
  });
  meter.Measure("Select All", pane, [&] { pane.selectAll(); });
  meter.Measure("copy", pane, [&] { pane.copy(); });
  meter.Measure("the copy read back as text", pane, [&] { (void)clipboard.text().size(); });
  meter.Measure("Ctrl+End", pane,
                [&] { QTest::keyClick(&pane, Qt::Key_End, Qt::ControlModifier); });
  meter.Measure("typing 3 characters at the end", pane, [&] { QTest::keyClicks(&pane, "abc"); });
  meter.Measure("typing 3 more", pane, [&] { QTest::keyClicks(&pane, "def"); });
  meter.Measure("narrower", pane, [&] { pane.resize(200, 176); });
  meter.Measure("wider", pane, [&] { pane.resize(400, 176); });
  const QTemporaryDir folder;
  pane.SetFileDialog(
      [&folder](QWidget*, const QString&) { return folder.filePath(QStringLiteral("log.log")); });
  meter.Measure("save of the 5 MB log", pane, [&] { pane.SaveAs(); });
  meter.Measure("paste of the 5 MB copy at the end", pane, [&] { pane.paste(); });
  meter.Measure("undo of that paste", pane, [&] { pane.Undo(); });
  meter.Measure("Select All, then Delete", pane, [&] {
    pane.selectAll();
    QTest::keyClick(&pane, Qt::Key_Delete);
  });
  meter.Measure("undo of the deletion", pane, [&] { pane.Undo(); });
  meter.Measure("paste of a 100,000-character line", pane, [&] {
    QTest::keyClick(&pane, Qt::Key_End, Qt::ControlModifier);
    // Digits alone, as in log_pane_actions.py: a line with no letter has no direction of its own.
    clipboard.setText(QStringLiteral("0123456789").repeated(kLongLineChars / 10));
    pane.paste();
  });
  meter.Measure("typing 1 character at its end", pane, [&] { QTest::keyClick(&pane, Qt::Key_A); });
  meter.Measure("typing 16 more, one each 20 ms", pane, [&] {
    for (const QChar key : QStringLiteral("typed at its end")) {
      QTest::keyClick(&pane, key.toLatin1());
      // Not QTest::qWait, which sleeps between its turns of the loop and so stops the ticks.
      QElapsedTimer pause;
      pause.start();
      while (pause.elapsed() < 20) {
        QApplication::processEvents();
      }
    }
  });

  // A pane of its own, for a log whose widest line is not the last one shown.
  LogPane ragged;
  if (!Show(ragged)) {
    return 1;
  }
  meter.Measure("paste of 5 MB of lines of many widths", ragged, [&] {
    clipboard.setText(raggedLog);
    ragged.paste();
  });
  meter.Measure("undo of that paste", ragged, [&] { ragged.Undo(); });
  meter.Measure("paste of it again, and a wider line", ragged, [&] {
    ragged.paste();
    while (ragged.EditsPending()) {
      QApplication::processEvents();
    }
    clipboard.setText(u'\n' + QStringLiteral("Wider than any other line. ").repeated(6));
    ragged.paste();
  });
  meter.Measure("Backspace at the end of the widest line", ragged,
                [&] { QTest::keyClick(&ragged, Qt::Key_Backspace); });
  meter.Measure("10 more", ragged, [&] {
    for (int key = 0; key < 10; ++key) {
      QTest::keyClick(&ragged, Qt::Key_Backspace);
    }
  });

  // Lines and keys that came while a paste of four slices of the log went in wait for it, then go
  // in; the keys type at the paste's end.
  LogPane waiting;
  if (!Show(waiting)) {
    return 1;
  }
  const QString paste = log.left(4 * LogPane::kSliceUnits);
  const auto behindAPaste = [&](const std::function<void()>& come) {
    return [&, come] {
      clipboard.setText(paste);
      waiting.paste();
      come();
    };
  };
  for (const int count : {1'000, 5'000}) {
    const QByteArray lines = QLocale(QLocale::English).toString(count).toLatin1() + " lines";
    meter.Measure(
        (lines + " waiting for a paste").constData(), waiting, [] {}, behindAPaste([&, count] {
          for (int line = 0; line < count; ++line) {
            waiting.AppendLine(QStringLiteral("Error %1 from Tervox_QueueMulti.").arg(line));
          }
        }));
    const QByteArray keys = QLocale(QLocale::English).toString(count).toLatin1() + " keys";
    meter.Measure((keys + " waiting for a paste").constData(), waiting, [] {},
                  behindAPaste([&, count] {
                    for (int key = 0; key < count; ++key) {
                      QTest::keyClick(&waiting, Qt::Key_A);
                    }
                  }));
  }
  return 0;
}
