// SelectionReader: reads another program's selection (the clipboard or PRIMARY) as text on the
// window's event loop, a piece per turn, so that a large paste from another program never holds the
// window's thread (and the board's 15 ms top-up) for the whole transfer, as Qt's clipboard does.
// X11 only; elsewhere, and for what this process offers itself, Start() returns false and the
// caller reads QClipboard itself.
//
// What a paste from another program (ForeignPaste, in the log pane) does with it:
// - On a paste (keys, the middle button, the menu): if Start(mode) returns false, take
//   QGuiApplication::clipboard()->mimeData(mode) instead. Otherwise the paste is under way: note
//   where it goes (the cursor and its selection at that moment) and treat it as one paste going in,
//   as for a large paste of the pane's own (keys, menu and drops wait for it, one step of undo).
// - Chunk(text) comes once per piece, in order; feed each to the sliced insertion of that one
//   paste. A chunk is never empty and never ends inside a character (a surrogate pair or a UTF-8
//   sequence split between pieces comes whole in the next chunk), but a CR LF may be split between
//   two.
// - Finished() ends the paste. Failed() ends it too: the chunks that came before it are all there
//   is (none when the owner refused, there was no owner, or the owner went silent before
//   answering); what went in stays, as one step of undo.
// - When the paste has more waiting to go in than it wants, Pause() holds the reading, and
//   Resume() carries it on once the backlog has gone in; nothing is lost or comes twice.
// - Exactly one of Finished() and Failed() follows every Start() that returned true, unless
//   Cancel() or another Start() comes first: after those, nothing more comes from the dropped
//   transfer. Handlers may call Cancel() or Start(); to delete the reader from one, use
//   deleteLater().
#pragma once

#include <QClipboard>
#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>

namespace logpane {

class SelectionTransfer;

class SelectionReader final : public QObject {
  Q_OBJECT

 public:
  // Read from the X server per turn of the event loop: well under a millisecond to copy and
  // decode, and a round trip of its own, so other events get their turn between pieces.
  static constexpr std::uint32_t kPieceBytes = 64 * 1024;
  // How long the owner may stay silent (before answering, or between the chunks of an incremental
  // transfer) before the read fails; what the reader reads itself from the server is no silence.
  static constexpr auto kDefaultTimeout = std::chrono::milliseconds{5000};

  // On X11, opens the reader's own connection to the application's display.
  explicit SelectionReader(QObject* parent = nullptr,
                           std::chrono::milliseconds timeout = kDefaultTimeout);
  SelectionReader(const SelectionReader&) = delete;
  SelectionReader& operator=(const SelectionReader&) = delete;
  SelectionReader(SelectionReader&&) = delete;
  SelectionReader& operator=(SelectionReader&&) = delete;
  ~SelectionReader() override;

  // Asks the selection's owner for its text (UTF8_STRING, or STRING as Latin-1 if it refuses
  // that) and returns true; the answer comes as signals. Returns false where it cannot read:
  // this process owns the selection, the platform is not X11, or no X connection could be made.
  // A transfer under way is dropped first, as by Cancel().
  bool Start(QClipboard::Mode mode);
  // Drops the transfer under way, if any; no signal comes from it after this.
  void Cancel();
  [[nodiscard]] bool Reading() const;

  // Holds the transfer under way where it stands, for a consumer that has more than it can take
  // for now: while paused the reader asks the X server for nothing more and no signal comes; the
  // owner simply waits, and the timeout does not run, since the silence is the reader's. Resume()
  // carries on exactly where it stopped, with the owner given the whole timeout again. Cancel()
  // and Start() work while paused and end the hold, as does the transfer's end. Pause() does
  // nothing when no transfer is under way; either may be called from a Chunk handler. An owner
  // that gives up on a reader held too long leaves the read to fail once Resume() has waited the
  // timeout for it.
  void Pause();
  void Resume();
  [[nodiscard]] bool Paused() const;

 signals:
  void Chunk(const QString& text);
  void Finished();
  void Failed();

 private:
  // The connection to the display and the transfer under way; none where the platform has
  // nothing to read with.
  std::unique_ptr<SelectionTransfer> transfer_;
};

}  // namespace logpane
