// Other clients of an X server, as other programs are: each on a connection and a thread of its
// own, so that it answers at once whatever the thread that made it is doing. The owner of a
// selection serves it whole, in chunks, or in chunks that never end; the tests of the selection
// transfer and the benchmarks that paste from another program share it.
//
// Include after Qt's headers (xcb_support.h).
#pragma once

#include <sys/socket.h>
#include <xcb/xcb.h>

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "xcb_support.h"

namespace test_support {

inline xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  return logpane::InternAtoms(connection, std::array{name})[0];
}

// A client of the X server on a connection and a thread of its own, as another program is, with an
// input-only window. The class that runs the thread stops it before its own members go.
class OtherClient {
 public:
  OtherClient(const OtherClient&) = delete;
  OtherClient& operator=(const OtherClient&) = delete;
  OtherClient(OtherClient&&) = delete;
  OtherClient& operator=(OtherClient&&) = delete;

 protected:
  explicit OtherClient(std::uint32_t eventMask) : connection_(xcb_connect(nullptr, nullptr)) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    const std::array<std::uint32_t, 1> events{eventMask};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      events.data());
  }
  ~OtherClient() { xcb_disconnect(connection_); }

  // Runs `loop`, which waits for the connection's events, on the client's thread.
  void Run(std::function<void()> loop) { thread_ = std::thread(std::move(loop)); }
  void Stop() {
    // Ends the wait for the next event with an error.
    shutdown(xcb_get_file_descriptor(connection_), SHUT_RDWR);
    thread_.join();
  }

  xcb_connection_t* const connection_;
  xcb_window_t window_ = XCB_NONE;

 private:
  std::thread thread_;
};

// What the test's owner does when asked for its text.
struct Offer {
  QString text = QString();
  // Bytes sent as they stand in place of the text, for text that is not whole.
  std::optional<QByteArray> bytes = std::nullopt;
  // The types it converts to; any other is refused.
  std::vector<const char*> types = {"UTF8_STRING", "STRING"};
  // Bytes per chunk of an incremental transfer; 0 sends the property whole.
  std::size_t chunkBytes = 0;
  // Chunks it sends before falling silent; -1 sends them all.
  int chunksBeforeSilence = -1;
  // Answers no request at all.
  bool silent = false;
  // An incremental transfer that never ends: the text over and over.
  bool endless = false;
};

// An owner of a selection on its own connection and thread, so that it answers at once whatever the
// test's thread is doing, as another program would: whole in one property, or in chunks, each
// once the one before is deleted.
class SelectionOwner : private OtherClient {
 public:
  SelectionOwner(const char* selection, Offer offer)
      : OtherClient(XCB_EVENT_MASK_NO_EVENT), offer_(std::move(offer)) {
    selection_ = Atom(connection_, selection);
    incr_ = Atom(connection_, "INCR");
    for (const char* type : offer_.types) {
      served_.push_back(Atom(connection_, type));
    }
    xcb_set_selection_owner(connection_, window_, selection_, XCB_CURRENT_TIME);
    // A round trip: the server has made this window the owner before the reader asks, which a
    // busy server need not otherwise do for requests on two connections.
    const logpane::XcbPointer<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, selection_), nullptr));
    owns_ = owner != nullptr && owner->owner == window_;
    Run([this] { Serve(); });
  }
  SelectionOwner(const SelectionOwner&) = delete;
  SelectionOwner& operator=(const SelectionOwner&) = delete;
  SelectionOwner(SelectionOwner&&) = delete;
  SelectionOwner& operator=(SelectionOwner&&) = delete;
  // Its selection has no owner after this.
  ~SelectionOwner() { Stop(); }

  // Whether it took the selection; it serves nothing otherwise.
  [[nodiscard]] bool Owns() const { return owns_; }
  [[nodiscard]] int Requests() const { return requests_; }
  // The window and property the last request named for the text.
  [[nodiscard]] xcb_window_t LastRequestor() const { return lastRequestor_; }
  [[nodiscard]] xcb_atom_t LastProperty() const { return lastProperty_; }
  // Requests answered with an incremental transfer.
  [[nodiscard]] int Transfers() const { return transfersStarted_; }
  // The chunks of incremental transfers written so far, the empty ones that end them included.
  [[nodiscard]] int ChunksSent() const { return chunksSent_; }
  [[nodiscard]] qsizetype BytesSent() const { return bytesSent_; }

 private:
  struct Transfer {
    xcb_atom_t property;
    xcb_atom_t type;
    QByteArray data;
    qsizetype sent = 0;
    int chunks = 0;
    bool ended = false;
  };

  void Serve() {
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
      const std::uint8_t type = event->response_type & 0x7f;
      if (type == XCB_SELECTION_REQUEST) {
        Answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
      } else if (type == XCB_PROPERTY_NOTIFY) {
        const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
        if (notify->state == XCB_PROPERTY_DELETE) {
          SendChunk(notify->window, notify->atom);
        }
      }
      std::free(event);
      xcb_flush(connection_);
    }
  }

  void Answer(const xcb_selection_request_event_t& request) {
    lastRequestor_ = request.requestor;
    lastProperty_ = request.property;
    ++requests_;
    if (offer_.silent) {
      return;
    }
    xcb_atom_t property = XCB_NONE;
    if (std::find(served_.begin(), served_.end(), request.target) != served_.end()) {
      property = request.property;
      const QByteArray data = offer_.bytes                        ? *offer_.bytes
                              : request.target == XCB_ATOM_STRING ? offer_.text.toLatin1()
                                                                  : offer_.text.toUtf8();
      if (offer_.chunkBytes == 0) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property,
                            request.target, 8, static_cast<std::uint32_t>(data.size()),
                            data.constData());
      } else {
        const std::array<std::uint32_t, 1> events{XCB_EVENT_MASK_PROPERTY_CHANGE};
        xcb_change_window_attributes(connection_, request.requestor, XCB_CW_EVENT_MASK,
                                     events.data());
        const auto size = static_cast<std::uint32_t>(data.size());
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, incr_,
                            32, 1, &size);
        transfers_[request.requestor] = {
            .property = property, .type = request.target, .data = data};
        ++transfersStarted_;
      }
    }
    std::array<char, 32> event{};
    const xcb_selection_notify_event_t notify{.response_type = XCB_SELECTION_NOTIFY,
                                              .pad0 = 0,
                                              .sequence = 0,
                                              .time = request.time,
                                              .requestor = request.requestor,
                                              .selection = request.selection,
                                              .target = request.target,
                                              .property = property};
    std::memcpy(event.data(), &notify, sizeof notify);
    xcb_send_event(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, event.data());
  }

  // The requestor deleted the property: the next chunk, the empty one that ends the transfer, or
  // nothing once that is gone too.
  void SendChunk(xcb_window_t requestor, xcb_atom_t property) {
    const auto found = transfers_.find(requestor);
    if (found == transfers_.end() || found->second.property != property) {
      return;
    }
    Transfer& transfer = found->second;
    if (transfer.ended || transfer.chunks == offer_.chunksBeforeSilence) {
      transfers_.erase(found);
      return;
    }
    if (offer_.endless) {
      transfer.sent %= transfer.data.size();
    }
    const qsizetype length =
        std::min(static_cast<qsizetype>(offer_.chunkBytes), transfer.data.size() - transfer.sent);
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, property, transfer.type, 8,
                        static_cast<std::uint32_t>(length),
                        transfer.data.constData() + transfer.sent);
    transfer.sent += length;
    bytesSent_ += length;
    ++transfer.chunks;
    ++chunksSent_;
    transfer.ended = length == 0;
  }

  Offer offer_;
  xcb_atom_t selection_ = XCB_NONE;
  xcb_atom_t incr_ = XCB_NONE;
  std::vector<xcb_atom_t> served_;
  std::map<xcb_window_t, Transfer> transfers_;
  bool owns_ = false;
  std::atomic<xcb_window_t> lastRequestor_{XCB_NONE};
  std::atomic<xcb_atom_t> lastProperty_{XCB_NONE};
  std::atomic<int> requests_{0};
  std::atomic<int> transfersStarted_{0};
  std::atomic<int> chunksSent_{0};
  std::atomic<qsizetype> bytesSent_{0};
};

// What a program that streams its output into the clipboard offers: asked for UTF8_STRING, an
// incremental transfer of `text` in chunks of `chunkBytes`, over and over, never the empty chunk
// that would end it.
inline Offer EndlessOffer(QByteArray text, std::size_t chunkBytes) {
  return {.bytes = std::move(text),
          .types = {"UTF8_STRING"},
          .chunkBytes = chunkBytes,
          .endless = true};
}

}  // namespace test_support
