// SelectionServer: hands a log pane's large selection (the clipboard, or PRIMARY) to other
// programs on X11 a few chunks per turn of the event loop, so that a program reading megabytes out
// of the log never holds the window's thread (and the board's 15 ms top-up) for the whole
// transfer, nor do many programs reading at once: each turn writes kWritesPerTurn chunks (or
// announcements of a transfer) at most, to the readers that have waited longest, and the rest
// wait for the turns that follow.
// Qt's clipboard converts the whole text and writes it to the X server in one property change
// when it is asked, unless it is larger than the server's largest request (16 MB).
//
// The server sees the events of Qt's own X connection before Qt does. It answers a request for
// text (UTF8_STRING, text/plain;charset=utf-8 or text/plain as UTF-8; STRING or TEXT as Latin-1)
// of a selection that this process owns, whose data is a log pane's TextSnapshot of more than
// kChunkUnits, with an incremental transfer (INCR): a chunk of the snapshot's plain text, encoded
// as it goes, each time the reader has taken the one before. Everything else, small selections,
// TARGETS, MULTIPLE and the rest, is left to Qt's clipboard. The transfer reads the
// snapshot, so it goes on giving what was selected if the log or the clipboard changes meanwhile.
//
// The reader's window is another client's: a request of that kind that names a window of this
// program's (of Qt's connection or a SelectionReader's), or a root, as the one to write to is
// refused (with no property), whoever sent it.
// The transfer follows the reader's window with events that Qt's connection selects on it for
// itself, which leaves the reader's own selection of events, and any other client's, alone.
//
// A reader that stays silent for kTimeout once it has its chunk (its wait for the next one is no
// silence), or whose window goes away, is dropped. Once the
// application is about to quit, Qt serves every request again.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <chrono>
#include <memory>

namespace logpane {

class ServedTransfers;

class SelectionServer final : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  // Text per chunk, in UTF-16 units: at most 96 KiB of UTF-8, well inside the X server's
  // smallest largest request (256 KiB), and well under a millisecond to make.
  static constexpr qsizetype kChunkUnits = 32 * 1024;
  // Writes per turn of the event loop at most, however many readers wait: chunks, a few
  // milliseconds in all, or announcements of a transfer, which cost next to nothing. The rest wait
  // for the turns that follow, in the order they came.
  static constexpr int kWritesPerTurn = 4;
  static constexpr auto kTimeout = std::chrono::milliseconds{5000};

  // Makes the application's one server on X11, once; it lives as long as the application object.
  // Elsewhere it does nothing, and Qt's clipboard serves every request.
  static void Install();
  // Transfers under way in this process.
  [[nodiscard]] static int Transfers();
  // The most writes made in one turn so far; never more than kWritesPerTurn.
  [[nodiscard]] static int MostWritesInATurn();

  SelectionServer(const SelectionServer&) = delete;
  SelectionServer& operator=(const SelectionServer&) = delete;
  SelectionServer(SelectionServer&&) = delete;
  SelectionServer& operator=(SelectionServer&&) = delete;
  ~SelectionServer() override;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  explicit SelectionServer(QObject* parent);

  // Never null once the server is made: there is none where the platform has nothing to serve with.
  std::unique_ptr<ServedTransfers> transfers_;
};

}  // namespace logpane
