// An owner of a selection whose transfer never ends, as a program that streams its output into the
// clipboard would be: asked for UTF8_STRING, it announces an incremental transfer
// (INCR) and then, each time the reader has taken a chunk, writes the next one of `text` over and
// over, never the empty chunk that would end it. It lives on an X connection and a thread of its
// own, so it answers at once whatever the thread that made it is doing, as another program would.
// For the benchmarks only: it follows no reader's window beyond its property changes.
//
// Include after Qt's headers (xcb_support.h).
#pragma once

#include <sys/socket.h>
#include <xcb/xcb.h>

#include <QByteArray>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>
#include <utility>

#include "xcb_support.h"

class EndlessOwner {
 public:
  // Takes `selection` ("CLIPBOARD" or "PRIMARY") on the display $DISPLAY names.
  EndlessOwner(const char* selection, QByteArray text, std::uint32_t chunkBytes)
      : connection_(xcb_connect(nullptr, nullptr)),
        text_(std::move(text)),
        chunkBytes_(chunkBytes) {
    if (xcb_connection_has_error(connection_) != 0 || text_.isEmpty() || chunkBytes_ == 0) {
      return;
    }
    const std::array<xcb_atom_t, 3> atoms =
        InternAtoms(connection_, std::array<const char*, 3>{selection, "INCR", "UTF8_STRING"});
    selection_ = atoms[0];
    incr_ = atoms[1];
    utf8_ = atoms[2];
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(connection_, window_, selection_, XCB_CURRENT_TIME);
    // A round trip, which also tells whether the window became the owner.
    const XcbPointer<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, selection_), nullptr));
    owns_ = owner != nullptr && owner->owner == window_;
    thread_ = std::thread([this] { Serve(); });
  }
  EndlessOwner(const EndlessOwner&) = delete;
  EndlessOwner& operator=(const EndlessOwner&) = delete;
  EndlessOwner(EndlessOwner&&) = delete;
  EndlessOwner& operator=(EndlessOwner&&) = delete;
  ~EndlessOwner() {
    if (thread_.joinable()) {
      // Ends the wait for the next event with an error.
      shutdown(xcb_get_file_descriptor(connection_), SHUT_RDWR);
      thread_.join();
    }
    xcb_disconnect(connection_);
  }

  // Whether it took the selection; it serves nothing otherwise.
  [[nodiscard]] bool Owns() const { return owns_; }
  // Requests for the selection that it answered with a transfer.
  [[nodiscard]] int Transfers() const { return transfers_; }
  // The bytes of the chunks written so far, to all readers.
  [[nodiscard]] qint64 BytesSent() const { return bytesSent_; }

 private:
  void Serve() {
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
      const std::uint8_t type = event->response_type & 0x7f;
      if (type == XCB_SELECTION_REQUEST) {
        Answer(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
      } else if (type == XCB_PROPERTY_NOTIFY) {
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notify->state == XCB_PROPERTY_DELETE) {
          SendChunk(notify->window, notify->atom);
        }
      }
      std::free(event);
      xcb_flush(connection_);
    }
  }

  void Answer(const xcb_selection_request_event_t& request) {
    xcb_atom_t property = XCB_NONE;
    // Anything else (TARGETS, STRING) is refused.
    if (request.selection == selection_ && request.target == utf8_ &&
        request.property != XCB_NONE) {
      property = request.property;
      // Its property changes, so that the reader's deletion of each chunk comes here.
      const std::array<std::uint32_t, 1> events{XCB_EVENT_MASK_PROPERTY_CHANGE};
      xcb_change_window_attributes(connection_, request.requestor, XCB_CW_EVENT_MASK,
                                   events.data());
      // The size announced is a lower bound, as the convention has it.
      const auto size = static_cast<std::uint32_t>(text_.size());
      xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, incr_,
                          32, 1, &size);
      readers_[{request.requestor, property}] = 0;
      ++transfers_;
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

  // The reader deleted the property: the next chunk of the text, from its start after its end.
  void SendChunk(xcb_window_t requestor, xcb_atom_t property) {
    const auto found = readers_.find({requestor, property});
    if (found == readers_.end()) {
      return;
    }
    qsizetype& sent = found->second;
    sent %= text_.size();
    const qsizetype length = std::min(static_cast<qsizetype>(chunkBytes_), text_.size() - sent);
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, property, utf8_, 8,
                        static_cast<std::uint32_t>(length), text_.constData() + sent);
    sent += length;
    bytesSent_ += length;
  }

  xcb_connection_t* const connection_;
  const QByteArray text_;
  const std::uint32_t chunkBytes_;
  xcb_atom_t selection_ = XCB_NONE;
  xcb_atom_t incr_ = XCB_NONE;
  xcb_atom_t utf8_ = XCB_NONE;
  xcb_window_t window_ = XCB_NONE;
  bool owns_ = false;
  // How far into the text each transfer is, by the reader's window and property.
  std::map<std::pair<xcb_window_t, xcb_atom_t>, qsizetype> readers_;
  std::atomic<int> transfers_{0};
  std::atomic<qint64> bytesSent_{0};
  std::thread thread_;
};
