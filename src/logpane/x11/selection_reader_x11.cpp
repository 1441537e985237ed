#include <QGuiApplication>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTimer>
#include <algorithm>
#include <array>
#include <optional>

#include "selection_reader.h"
#include "selection_reader_platform.h"

// After Qt's headers, which Xlib's macros (None, Bool, Status...) would upset.
#include <X11/Xlib.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include "xcb_support.h"

namespace logpane {

namespace {

// A decoder that tells whether it holds the start of a character still waiting for its end.
class TextDecoder final : public QStringDecoder {
 public:
  using QStringDecoder::QStringDecoder;
  [[nodiscard]] bool HoldsPartOfACharacter() const { return state.remainingChars != 0; }
};

// The reader's own X connection, served by a socket notifier on the window's thread: its replies
// are taken with xcb_poll_for_reply once they have come, so that, after the connection is opened
// at the first Start, no call here waits for the server or the owner; and Qt's connection, its
// event thread and its clipboard's own waits are left alone. The owner puts the text in a property
// of a small unmapped window made for each transfer; destroying the window drops a transfer, and
// with it the property and any events still on the way.
class XTransfer final : public SelectionTransfer {
 public:
  XTransfer(SelectionReader& reader, std::chrono::milliseconds timeout) : reader_(reader) {
    silence_.setSingleShot(true);
    silence_.setInterval(timeout);
    QObject::connect(&silence_, &QTimer::timeout, &reader_, [this] { Fail(); });
    // After a piece, look for the next one on the next turn rather than only when the socket
    // stirs: xcb may have read the reply already, while it waited to send a request, and then the
    // socket stays quiet.
    nextTurn_.setSingleShot(true);
    nextTurn_.setInterval(0);
    QObject::connect(&nextTurn_, &QTimer::timeout, &reader_, [this] { Turn(); });
    Connect();
  }
  ~XTransfer() override { Disconnect(); }

  bool Start(QClipboard::Mode mode) override {
    Drop();
    // Opened again after a connection broke, or at first if the server was not to be had.
    if (connection_ == nullptr && !Connect()) {
      return false;
    }
    ++transfer_;
    selection_ = mode == QClipboard::Selection ? xcb_atom_t{XCB_ATOM_PRIMARY} : atoms_.clipboard;
    window_ = xcb_generate_id(connection_);
    const std::array<std::uint32_t, 1> events{XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      events.data());
    Convert(atoms_.utf8String);
    return true;
  }

  void Drop() override {
    if (state_ == State::kIdle) {
      return;
    }
    if (pending_) {
      xcb_discard_reply(connection_, *pending_);
      pending_.reset();
    }
    xcb_destroy_window(connection_, window_);
    xcb_flush(connection_);
    window_ = XCB_NONE;
    state_ = State::kIdle;
    silence_.stop();
    nextTurn_.stop();
    if (held_) {
      held_ = false;
      notifier_->setEnabled(true);
    }
    chunkUp_ = false;
    offset_ = 0;
    decoder_.reset();
  }

  [[nodiscard]] bool Reading() const override { return state_ != State::kIdle; }
  [[nodiscard]] bool Paused() const override { return held_; }

  // Nothing is read from the connection while paused, so that its socket is not watched either
  // (it would wake the loop for what is left unread). The owner's next chunk, the answer to the
  // conversion and the reply to a read already asked for stay where they are until Resume().
  void Pause() override {
    if (!Reading() || held_) {
      return;
    }
    held_ = true;
    silence_.stop();
    nextTurn_.stop();
    notifier_->setEnabled(false);
  }

  void Resume() override {
    if (!held_) {
      return;
    }
    held_ = false;
    notifier_->setEnabled(true);
    silence_.start();
    const std::uint64_t transfer = transfer_;
    Proceed();
    // What came meanwhile; xcb may hold it already, with the socket quiet.
    if (transfer == transfer_ && Reading() && !held_) {
      nextTurn_.start();
    }
  }

 private:
  // Where the transfer stands. Its changes are made by Convert, RequestPiece, TakePiece, Proceed,
  // RequestChunkIfUp and Drop alone:
  //   kIdle --Start--> kConverting: the owner is asked for UTF8_STRING.
  //   kConverting --refused UTF8_STRING--> kConverting: asked again for STRING.
  //   kConverting --answered--> kReading: the first piece of the property is asked for.
  //   kReading --the announcement of chunks--> kAwaitingChunk.
  //   kReading, kReadingChunk --a piece--> kPieceTaken, kChunkPieceTaken (more of the property is
  //     left), kChunkRead (a chunk's last piece) or kTextRead (the text's last piece); the piece
  //     goes out, and unless the consumer holds the transfer then, Proceed takes the next step:
  //   kPieceTaken --> kReading, kChunkPieceTaken --> kReadingChunk: the next piece is asked for.
  //   kChunkRead --> kAwaitingChunk.
  //   kTextRead --> kIdle: Finished.
  //   kAwaitingChunk --the owner's next chunk is up--> kReadingChunk.
  //   any --failure, silence, Cancel or another Start--> kIdle.
  enum class State {
    kIdle,
    // The owner has yet to answer the conversion.
    kConverting,
    // A piece of the property is asked for: the text whole, or the announcement of chunks.
    kReading,
    // In chunks: the owner has yet to put up the next one.
    kAwaitingChunk,
    // In chunks: a piece of the chunk is asked for.
    kReadingChunk,
    // A piece has gone out; the step after it waits for Proceed.
    kPieceTaken,
    kChunkPieceTaken,
    kChunkRead,
    kTextRead,
  };

  struct Atoms {
    xcb_atom_t clipboard = XCB_NONE;
    xcb_atom_t utf8String = XCB_NONE;
    xcb_atom_t incr = XCB_NONE;
    xcb_atom_t property = XCB_NONE;
  };

  // To the display Qt opened, which its -display option may have named in place of DISPLAY.
  bool Connect() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const char* displayName = x11->display() != nullptr ? XDisplayString(x11->display()) : nullptr;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(displayName, &screenNumber);
    if (xcb_connection_has_error(connection) != 0) {
      xcb_disconnect(connection);
      return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
      xcb_screen_next(&screens);
    }
    // Once per reader, a single round trip to the server for the four names.
    const std::array<xcb_atom_t, 4> atoms = InternAtoms(
        connection,
        std::array<const char*, 4>{"CLIPBOARD", "UTF8_STRING", "INCR", "BRELLIX_SELECTION"});
    if (screens.rem == 0 || std::find(atoms.begin(), atoms.end(), XCB_NONE) != atoms.end()) {
      xcb_disconnect(connection);
      return false;
    }
    connection_ = connection;
    // The selection server refuses to write to the windows made on it for another client.
    AddOwnConnection(connection_);
    root_ = screens.data->root;
    atoms_ = {
        .clipboard = atoms[0], .utf8String = atoms[1], .incr = atoms[2], .property = atoms[3]};
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_),
                                                  QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, &reader_, [this] { Turn(); });
    return true;
  }

  void Disconnect() {
    Drop();
    notifier_.reset();
    if (connection_ != nullptr) {
      RemoveOwnConnection(connection_);
      xcb_disconnect(connection_);
      connection_ = nullptr;
    }
  }

  void Convert(xcb_atom_t target) {
    target_ = target;
    state_ = State::kConverting;
    xcb_convert_selection(connection_, window_, selection_, target_, atoms_.property,
                          XCB_CURRENT_TIME);
    xcb_flush(connection_);
    silence_.start();
  }

  // Asks for the next piece of the property. Each request deletes the property once it has read
  // the last of it: the end of a plain transfer, and in an incremental one the owner's cue for
  // its next chunk.
  void RequestPiece(State reading) {
    state_ = reading;
    pending_ = xcb_get_property(connection_, 1, window_, atoms_.property, XCB_GET_PROPERTY_TYPE_ANY,
                                offset_ / 4, SelectionReader::kPieceBytes / 4)
                   .sequence;
    xcb_flush(connection_);
  }

  void Turn() {
    if (held_) {
      return;
    }
    if (xcb_connection_has_error(connection_) != 0) {
      const bool reading = Reading();
      Disconnect();
      if (reading) {
        emit reader_.Failed();
      }
      return;
    }
    while (!held_) {
      const XcbPointer<xcb_generic_event_t> event{xcb_poll_for_event(connection_)};
      if (event == nullptr) {
        break;
      }
      Handle(*event);
    }
    if (pending_ && !held_) {
      void* reply = nullptr;
      xcb_generic_error_t* error = nullptr;
      if (xcb_poll_for_reply(connection_, *pending_, &reply, &error) != 0) {
        pending_.reset();
        const XcbPointer<xcb_generic_error_t> failure(error);
        const XcbPointer<xcb_get_property_reply_t> piece(
            static_cast<xcb_get_property_reply_t*>(reply));
        if (piece == nullptr) {
          Fail();
        } else {
          TakePiece(*piece);
        }
      }
    }
    // Events that came in with the reply are in xcb's buffer, not the socket. A Chunk handler
    // may have paused the transfer.
    while (!held_) {
      const XcbPointer<xcb_generic_event_t> event{xcb_poll_for_queued_event(connection_)};
      if (event == nullptr) {
        break;
      }
      Handle(*event);
    }
  }

  void Handle(const xcb_generic_event_t& event) {
    if (!Reading()) {
      return;
    }
    switch (event.response_type & 0x7f) {
      case 0:  // an error: every request made here concerns the transfer
        Fail();
        break;
      case XCB_SELECTION_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
        if (notify.requestor != window_ || notify.selection != selection_ ||
            state_ != State::kConverting) {
          break;
        }
        if (notify.property != XCB_NONE) {
          silence_.start();
          RequestPiece(State::kReading);
        } else if (target_ == atoms_.utf8String) {
          Convert(XCB_ATOM_STRING);
        } else {
          Fail();
        }
        break;
      }
      case XCB_PROPERTY_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (notify.window == window_ && notify.atom == atoms_.property &&
            notify.state == XCB_PROPERTY_NEW_VALUE && state_ != State::kConverting) {
          // A chunk of an incremental transfer; it may come before the reply that shows the
          // transfer to be one, or that ends the chunk before it.
          silence_.start();
          chunkUp_ = true;
          RequestChunkIfUp();
        }
        break;
      }
      default:
        break;
    }
  }

  void RequestChunkIfUp() {
    if (state_ == State::kAwaitingChunk && chunkUp_) {
      chunkUp_ = false;
      RequestPiece(State::kReadingChunk);
    }
  }

  void TakePiece(const xcb_get_property_reply_t& piece) {
    silence_.start();
    if (state_ == State::kReading && offset_ == 0 && piece.type == atoms_.incr) {
      // The owner sends the text in chunks, each once the property before it (read and deleted
      // by now) is gone.
      state_ = State::kAwaitingChunk;
      RequestChunkIfUp();
      return;
    }
    const bool text = piece.type == atoms_.utf8String || piece.type == XCB_ATOM_STRING;
    if (!text || piece.format != 8) {
      Fail();
      return;
    }
    if (!decoder_) {
      decoder_.emplace(piece.type == XCB_ATOM_STRING ? QStringConverter::Latin1
                                                     : QStringConverter::Utf8);
    }
    const int length = xcb_get_property_value_length(&piece);
    const QString chunk = (*decoder_)(
        QByteArrayView(static_cast<const char*>(xcb_get_property_value(&piece)), length));
    offset_ += static_cast<std::uint32_t>(length);
    const bool chunked = state_ == State::kReadingChunk;
    if (piece.bytes_after > 0) {
      state_ = chunked ? State::kChunkPieceTaken : State::kPieceTaken;
    } else if (chunked && offset_ > 0) {
      state_ = State::kChunkRead;
    } else {
      // A property read whole, or the empty chunk that ends a transfer in chunks.
      state_ = State::kTextRead;
    }
    const std::uint64_t transfer = transfer_;
    if (!chunk.isEmpty()) {
      emit reader_.Chunk(chunk);
      if (transfer != transfer_ || !Reading()) {
        return;  // dropped from a handler
      }
      if (held_) {
        return;  // paused from a handler: the step after the piece waits for Resume()
      }
    }
    Proceed();
  }

  // The step after a piece: the rest of the property, the next chunk, or the end.
  void Proceed() {
    switch (state_) {
      case State::kPieceTaken:
        RequestPiece(State::kReading);
        nextTurn_.start();
        break;
      case State::kChunkPieceTaken:
        RequestPiece(State::kReadingChunk);
        nextTurn_.start();
        break;
      case State::kChunkRead:
        offset_ = 0;
        state_ = State::kAwaitingChunk;
        RequestChunkIfUp();
        nextTurn_.start();
        break;
      case State::kTextRead:
        Finish();
        break;
      default:
        break;
    }
  }

  void Finish() {
    const bool unfinishedCharacter = decoder_ && decoder_->HoldsPartOfACharacter();
    const std::uint64_t transfer = transfer_;
    Drop();
    if (unfinishedCharacter) {
      emit reader_.Chunk(QString(QChar::ReplacementCharacter));
      if (transfer != transfer_) {
        return;
      }
    }
    emit reader_.Finished();
  }

  void Fail() {
    Drop();
    emit reader_.Failed();
  }

  SelectionReader& reader_;
  xcb_connection_t* connection_ = nullptr;
  std::unique_ptr<QSocketNotifier> notifier_;
  xcb_window_t root_ = XCB_NONE;
  Atoms atoms_;
  QTimer silence_;
  QTimer nextTurn_;

  // The transfer under way, if there is one; transfer_ counts them, so that a handler that starts
  // another one is noticed.
  State state_ = State::kIdle;
  std::uint64_t transfer_ = 0;
  xcb_window_t window_ = XCB_NONE;
  xcb_atom_t selection_ = XCB_NONE;
  xcb_atom_t target_ = XCB_NONE;
  // The sequence number of the read of the property under way.
  std::optional<unsigned int> pending_;
  // Held by the consumer (Pause), in whichever state the transfer is.
  bool held_ = false;
  // The owner put up its next chunk while a read was still on its way: the one that showed the
  // transfer to be in chunks, or the last of the chunk before.
  bool chunkUp_ = false;
  // Bytes of the property (of the chunk, in an incremental transfer) read so far.
  std::uint32_t offset_ = 0;
  std::optional<TextDecoder> decoder_;
};

}  // namespace

std::unique_ptr<SelectionTransfer> SelectionTransfer::Open(SelectionReader& reader,
                                                           std::chrono::milliseconds timeout) {
  if (qGuiApp->nativeInterface<QNativeInterface::QX11Application>() == nullptr) {
    return nullptr;
  }
  return std::make_unique<XTransfer>(reader, timeout);
}

}  // namespace logpane
