#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QStringEncoder>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "selection_server.h"
#include "selection_server_platform.h"
#include "text_snapshot.h"

// After Qt's headers, which Xlib's macros (None, Bool, Status...) would upset.
#include <xcb/xcb.h>

#include "xcb_support.h"

namespace logpane {

namespace {

// The transfers under way, on Qt's connection: its requests are Qt's own, made on the window's
// thread, and its events come here first from Qt's dispatch on the same thread. Nothing here waits
// for the reader; the only round trips are the atoms' at the start and Qt's own look-up of the
// selection's owner when its data is first asked for after it changed.
//
// An event only puts the reader in line: a request for text, once it is known to be one to serve
// here, and a deletion of the last chunk. The writes (the announcement of the transfer, each
// chunk) are made from the line, kWritesPerTurn a turn, so that a turn costs the same however
// many readers come at once.
class XServedTransfers final : public ServedTransfers {
 public:
  XServedTransfers(SelectionServer& server, xcb_connection_t* connection)
      : connection_(connection) {
    const std::array<xcb_atom_t, 6> atoms = InternAtoms(
        connection_, std::array<const char*, 6>{"CLIPBOARD", "INCR", "UTF8_STRING", "TEXT",
                                                "text/plain;charset=utf-8", "text/plain"});
    clipboard_ = atoms[0];
    incr_ = atoms[1];
    utf8Targets_ = {atoms[2], atoms[4], atoms[5]};
    latin1Targets_ = {XCB_ATOM_STRING, atoms[3]};
    sweep_.setInterval(SelectionServer::kTimeout / 5);
    QObject::connect(&sweep_, &QTimer::timeout, &server, [this] { DropSilent(); });
    turn_.setSingleShot(true);
    turn_.setInterval(0);
    QObject::connect(&turn_, &QTimer::timeout, &server, [this] { ServeTurn(); });
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, &server,
                     [this](QClipboard::Mode mode) {
                       if (mode != QClipboard::FindBuffer) {
                         Cached(mode) = {};
                       }
                     });
    AddOwnConnection(connection_);
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    for (xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup); screens.rem > 0;
         xcb_screen_next(&screens)) {
      roots_.push_back(screens.data->root);
    }
  }

  [[nodiscard]] int Count() const override { return static_cast<int>(transfers_.size()); }
  [[nodiscard]] int MostWritesInATurn() const override { return mostWritesInATurn_; }

  bool Filter(const QByteArray& eventType, void* message) override {
    if (eventType != "xcb_generic_event_t") {
      return false;
    }
    const auto& event = *static_cast<const xcb_generic_event_t*>(message);
    switch (event.response_type & 0x7f) {
      case 0:
        return TakeError(reinterpret_cast<const xcb_generic_error_t&>(event));
      case XCB_SELECTION_REQUEST:
        return Serve(reinterpret_cast<const xcb_selection_request_event_t&>(event));
      case XCB_PROPERTY_NOTIFY:
        return Continue(reinterpret_cast<const xcb_property_notify_event_t&>(event));
      case XCB_DESTROY_NOTIFY:
        // Another client's window: Qt may follow it too.
        DropWindow(reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window);
        return false;
      default:
        return false;
    }
  }

 private:
  // A reader's window and the property it reads the text from.
  using Key = std::pair<xcb_window_t, xcb_atom_t>;
  struct Transfer {
    // Its property is the one the transfer goes to, the target's if the request named none.
    xcb_selection_request_event_t request{};
    // The reader has been told of the transfer, and its window is followed.
    bool announced = false;
    std::unique_ptr<TextSnapshot> text;
    xcb_atom_t type = XCB_NONE;
    QStringEncoder encoder;
    // Units of the snapshot sent so far.
    qsizetype sent = 0;
    // Waits in ready_ for its announcement, or, once the reader has taken the last chunk, the
    // next.
    bool ready = false;
    // While the reader has the chunk.
    QDeadlineTimer silence;
  };
  // What Qt's clipboard last gave for a selection, if it has not changed since.
  struct Known {
    bool known = false;
    bool snapshot = false;
    QPointer<const TextSnapshot> data;
  };

  bool Serve(const xcb_selection_request_event_t& request) {
    QClipboard::Mode mode = QClipboard::Clipboard;
    if (request.selection == XCB_ATOM_PRIMARY) {
      mode = QClipboard::Selection;
    } else if (request.selection != clipboard_) {
      return false;
    }
    const bool utf8 = std::ranges::find(utf8Targets_, request.target) != utf8Targets_.end();
    const bool latin1 = std::ranges::find(latin1Targets_, request.target) != latin1Targets_.end();
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const bool owned =
        mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
    if ((!utf8 && !latin1) || !owned) {
      return false;
    }
    const TextSnapshot* snapshot = Snapshot(mode);
    if (snapshot == nullptr || snapshot->Size() <= SelectionServer::kChunkUnits) {
      return false;
    }
    // A reader of old names no property and takes the target's.
    const xcb_atom_t property = request.property != XCB_NONE ? request.property : request.target;
    if (OfThisProgram(request.requestor)) {
      // Any client may name a window of Qt's, or the root, as the requestor. Following its
      // properties would take the place of Qt's own events on it, and the transfer's end would
      // leave Qt none: the window would hear no key and no repaint any more. A reader's window
      // would take the pane's own text into the paste it is reading.
      Notify(request, XCB_NONE);
      xcb_flush(connection_);
      return true;
    }
    // A transfer to the same property under way gives way to this one.
    const auto found = transfers_.try_emplace({request.requestor, property}).first;
    Transfer& transfer = found->second;
    transfer.request = request;
    transfer.request.property = property;
    transfer.announced = false;
    transfer.text =
        std::make_unique<TextSnapshot>(snapshot->Text(), snapshot->From(), snapshot->To());
    transfer.type = utf8 ? request.target : xcb_atom_t{XCB_ATOM_STRING};
    transfer.encoder = QStringEncoder(utf8 ? QStringEncoder::Utf8 : QStringEncoder::Latin1);
    transfer.sent = 0;
    PutInLine(found);
    if (!sweep_.isActive()) {
      sweep_.start();
    }
    return true;
  }

  // The data of the clipboard, or of PRIMARY, if it is a log pane's snapshot. Qt's clipboard asks
  // the X server for the selection's owner each time it is asked for its data, a round trip that
  // many requests coming at once would each pay; the answer stands until the clipboard changes,
  // or the snapshot goes.
  Known& Cached(QClipboard::Mode mode) { return known_[mode == QClipboard::Selection ? 1 : 0]; }
  const TextSnapshot* Snapshot(QClipboard::Mode mode) {
    Known& cached = Cached(mode);
    if (!cached.known || (cached.snapshot && cached.data.isNull())) {
      const TextSnapshot* snapshot = TextSnapshot::Of(QGuiApplication::clipboard()->mimeData(mode));
      cached = {.known = true, .snapshot = snapshot != nullptr, .data = snapshot};
    }
    return cached.data.data();
  }

  void PutInLine(std::map<Key, Transfer>::iterator found) {
    if (!found->second.ready) {
      found->second.ready = true;
      ready_.push_back(found->first);
    }
    turn_.start();
  }

  // Tells the reader that the text comes in chunks, and follows its window for its deletions.
  void Announce(std::map<Key, Transfer>::iterator found) {
    const auto [window, property] = found->first;
    Transfer& transfer = found->second;
    const bool watched = Watched(window);
    transfer.announced = true;
    transfer.ready = false;
    transfer.silence.setRemainingTime(SelectionServer::kTimeout);
    // The size is a lower bound: every unit is at least a byte.
    const auto lowerBound = static_cast<std::uint32_t>(
        std::min<qsizetype>(transfer.text->Size(), std::numeric_limits<std::uint32_t>::max()));
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, property, incr_, 32, 1,
                        &lowerBound);
    if (!watched) {
      // The mask is Qt's connection's own on another client's window, which Qt has no use for:
      // the reader's mask, and any other client's, stay as they are.
      const std::array<std::uint32_t, 1> events{XCB_EVENT_MASK_PROPERTY_CHANGE |
                                                XCB_EVENT_MASK_STRUCTURE_NOTIFY};
      xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, events.data());
    }
    Notify(transfer.request, property);
  }

  // A window of one of this program's connections (Qt's, or a reader's), or a root.
  [[nodiscard]] bool OfThisProgram(xcb_window_t window) const {
    return OfOwnConnection(window) || std::ranges::find(roots_, window) != roots_.end();
  }

  // Whether a transfer to one of the window's properties has been announced, and the window is
  // followed.
  [[nodiscard]] bool Watched(xcb_window_t window) const {
    for (auto next = transfers_.lower_bound({window, XCB_NONE});
         next != transfers_.end() && next->first.first == window; ++next) {
      if (next->second.announced) {
        return true;
      }
    }
    return false;
  }

  // The events of a window that has no transfer left are no business of this connection's.
  void Unwatch(xcb_window_t window) {
    if (!Watched(window)) {
      const std::array<std::uint32_t, 1> events{XCB_EVENT_MASK_NO_EVENT};
      xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, events.data());
    }
  }

  // Tells the requestor where the answer is, or with XCB_NONE that there is none.
  void Notify(const xcb_selection_request_event_t& request, xcb_atom_t property) {
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    // xcb_send_event sends the 32 bytes of a wire event; this one has fewer.
    std::array<char, 32> wire{};
    static_assert(sizeof(notify) <= wire.size());
    std::memcpy(wire.data(), &notify, sizeof(notify));
    xcb_send_event(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, wire.data());
  }

  // The reader took the last chunk (deleted the property): it waits its turn for the next one,
  // or the empty one that ends the transfer.
  bool Continue(const xcb_property_notify_event_t& event) {
    const auto found = transfers_.find({event.window, event.atom});
    if (found == transfers_.end()) {
      return false;
    }
    if (event.state == XCB_PROPERTY_DELETE && found->second.announced) {
      PutInLine(found);
    }
    return true;  // otherwise the chunk just written, or a deletion before the announcement
  }

  // Announces the transfer of, or writes the next chunk to, up to kWritesPerTurn readers, those
  // that have waited longest first; the others are served in the turns that follow. A reader
  // served goes to the back of the line once it has taken its chunk, so each turn costs the same
  // however many readers wait, and every one of them moves on.
  void ServeTurn() {
    int served = 0;
    while (served < SelectionServer::kWritesPerTurn && !ready_.empty()) {
      const Key key = ready_.front();
      ready_.pop_front();
      const auto found = transfers_.find(key);
      // Dropped, or made anew by another request, since it was put in line.
      if (found == transfers_.end() || !found->second.ready) {
        continue;
      }
      if (found->second.announced) {
        WriteChunk(found);
      } else {
        Announce(found);
      }
      ++served;
    }
    mostWritesInATurn_ = std::max(mostWritesInATurn_, served);
    xcb_flush(connection_);
    if (!ready_.empty()) {
      turn_.start();
    }
  }

  void WriteChunk(std::map<Key, Transfer>::iterator found) {
    const auto [window, property] = found->first;
    Transfer& transfer = found->second;
    transfer.ready = false;
    transfer.silence.setRemainingTime(SelectionServer::kTimeout);
    QByteArray bytes;
    while (bytes.isEmpty() && transfer.sent < transfer.text->Size()) {
      const QString chunk = transfer.text->PlainText(transfer.sent, SelectionServer::kChunkUnits);
      transfer.sent += chunk.size();
      bytes = transfer.encoder.encode(chunk);
    }
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, property, transfer.type, 8,
                        static_cast<std::uint32_t>(bytes.size()), bytes.constData());
    if (bytes.isEmpty()) {
      transfers_.erase(found);
      // The window's events stay on while another of its properties is being read.
      Unwatch(window);
    }
  }

  // A reader's window that is gone ends its transfers; the error is theirs, not Qt's.
  bool TakeError(const xcb_generic_error_t& error) {
    return error.error_code == XCB_WINDOW && DropWindow(error.resource_id);
  }

  // The transfers to a window that is gone; false if there were none.
  bool DropWindow(xcb_window_t window) {
    return std::erase_if(transfers_, [window](const auto& transfer) {
             return transfer.first.first == window;
           }) > 0;
  }

  void DropSilent() {
    std::vector<xcb_window_t> windows;
    std::erase_if(transfers_, [&windows](const auto& transfer) {
      // A reader waiting in line is waiting for this side.
      if (transfer.second.ready || !transfer.second.silence.hasExpired()) {
        return false;
      }
      // In the map's order: a window's transfers come together.
      if (windows.empty() || windows.back() != transfer.first.first) {
        windows.push_back(transfer.first.first);
      }
      return true;
    });
    for (const xcb_window_t window : windows) {
      Unwatch(window);
    }
    xcb_flush(connection_);
    if (transfers_.empty()) {
      sweep_.stop();
    }
  }

  xcb_connection_t* connection_;
  xcb_atom_t clipboard_ = XCB_NONE;
  xcb_atom_t incr_ = XCB_NONE;
  std::array<xcb_atom_t, 3> utf8Targets_{};
  std::array<xcb_atom_t, 2> latin1Targets_{};
  std::vector<xcb_window_t> roots_;
  std::map<Key, Transfer> transfers_;
  // The transfers waiting for their announcement or their next chunk, in the order they came to
  // wait.
  std::deque<Key> ready_;
  QTimer turn_;
  int mostWritesInATurn_ = 0;
  std::array<Known, 2> known_;
  QTimer sweep_;
};

}  // namespace

std::unique_ptr<ServedTransfers> ServedTransfers::Open(SelectionServer& server) {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) {
    return nullptr;
  }
  return std::make_unique<XServedTransfers>(server, x11->connection());
}

}  // namespace logpane
