// SelectionReader against real owners on a private Xvfb: an owner of the test's own on a second X
// connection (which can also send in chunks, refuse a type or stay silent), and xclip. And
// SelectionServer, which hands the log pane's large selections out in chunks, against a reader of
// the test's own (which can also go away midway) and xclip.
#include "selection_reader.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QStringDecoder>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "log_pane.h"
#include "selection_server.h"
#include "x11_clients.h"
#include "xcb_support.h"

namespace {

using logpane::LogPane;
using logpane::SelectionReader;
using logpane::SelectionServer;
using logpane::XcbPointer;
using test_support::Atom;
using test_support::Offer;
using test_support::OtherClient;
using test_support::SelectionOwner;

using namespace std::chrono_literals;

// Whether another client owns the clipboard: this process may still own it from a test before.
bool ClipboardOwnedElsewhere() {
  if (QApplication::clipboard()->ownsClipboard()) {
    return false;
  }
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const XcbPointer<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
      connection, xcb_get_selection_owner(connection, Atom(connection, "CLIPBOARD")), nullptr));
  xcb_disconnect(connection);
  return reply != nullptr && reply->owner != XCB_NONE;
}

// Text of `bytes` bytes of UTF-8 in characters of one to four bytes, in lines, so that pieces
// and chunks of most sizes end inside a character.
QString MixedText(qsizetype bytes) {
  static const QString kLine =
      QStringLiteral("Error 42 from Tervox_QueueMulti: Größe, 電圧, 🎛️\n");
  const qsizetype lineBytes = kLine.toUtf8().size();
  QString text;
  for (qsizetype size = lineBytes; size <= bytes; size += lineBytes) {
    text += kLine;
  }
  return text;
}

// What a reader of the test's own got from one request.
struct Got {
  // The owner answered with a property rather than a refusal.
  bool answered = false;
  bool incremental = false;
  xcb_atom_t type = XCB_NONE;
  QByteArray bytes;
  std::size_t chunks = 0;
  std::size_t largestChunk = 0;
};

// How a reader of the test's own ends its read.
enum class Ending {
  kReadsAll,
  // Destroys its window after two chunks, as a program that ends midway.
  kLeavesAfterTwoChunks,
  // Never takes the owner's announcement of chunks, as a program that hangs.
  kFallsSilent,
};

// A reader of a selection on its own connection and thread, as another program reads one: the
// property whole, or in chunks, deleting each to ask for the next. With `properties` of 2 it
// asks for the selection twice at once, into two properties of its window, and reads them one
// after the other: each announcement of chunks stays in place until the read before has ended.
class TestRequestor : private OtherClient {
 public:
  TestRequestor(const char* selection, const char* target, Ending ending = Ending::kReadsAll,
                int properties = 1)
      : OtherClient(XCB_EVENT_MASK_PROPERTY_CHANGE),
        ending_(ending),
        requests_(static_cast<std::size_t>(properties)) {
    incr_ = Atom(connection_, "INCR");
    for (std::size_t i = 0; i < requests_.size(); ++i) {
      requests_[i].property = Atom(connection_, i == 0 ? "TEST_READ" : "TEST_READ_2");
      xcb_convert_selection(connection_, window_, Atom(connection_, selection),
                            Atom(connection_, target), requests_[i].property, XCB_CURRENT_TIME);
    }
    xcb_flush(connection_);
    Run([this] { Read(); });
  }
  TestRequestor(const TestRequestor&) = delete;
  TestRequestor& operator=(const TestRequestor&) = delete;
  TestRequestor(TestRequestor&&) = delete;
  TestRequestor& operator=(TestRequestor&&) = delete;
  ~TestRequestor() { Stop(); }

  // Whether every read has ended: read whole, refused, left midway or fallen silent.
  [[nodiscard]] bool Done() const { return done_; }
  // What a read got, once Done().
  [[nodiscard]] const Got& Result(std::size_t request = 0) const { return requests_[request].got; }
  [[nodiscard]] xcb_atom_t Named(const char* name) const { return Atom(connection_, name); }
  [[nodiscard]] xcb_window_t Window() const { return window_; }

 private:
  struct Request {
    xcb_atom_t property = XCB_NONE;
    Got got;
    bool notified = false;
    // Its announcement of chunks is left in place for now.
    bool held = false;
    bool ended = false;
  };

  // Reads the property whole and deletes it, unless `keep`; false when there is none.
  bool Take(xcb_atom_t property, QByteArray& bytes, xcb_atom_t& type, bool keep = false) {
    const XcbPointer<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection_,
                               xcb_get_property(connection_, keep ? 0 : 1, window_, property,
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, 0x7fffffff / 4),
                               nullptr));
    if (reply == nullptr) {
      return false;
    }
    type = reply->type;
    bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       xcb_get_property_value_length(reply.get()));
    return true;
  }

  // The read of `property`, or of the first one not answered yet for a refusal, which names none.
  Request* Find(xcb_atom_t property) {
    const auto found = std::ranges::find_if(requests_, [property](const Request& request) {
      return property == XCB_NONE ? !request.notified : request.property == property;
    });
    return found != requests_.end() ? &*found : nullptr;
  }

  // Deletes the announcements whose turn has come: the first once every request is answered, each
  // other once the read before it has ended.
  void Release() {
    const bool answered =
        std::ranges::all_of(requests_, [](const Request& request) { return request.notified; });
    for (std::size_t i = 0; i < requests_.size(); ++i) {
      if (requests_[i].held && (i == 0 ? answered : requests_[i - 1].ended)) {
        requests_[i].held = false;
        xcb_delete_property(connection_, window_, requests_[i].property);
      }
    }
    done_ = std::ranges::all_of(requests_, [](const Request& request) { return request.ended; });
  }

  void Read() {
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
      const std::uint8_t type = event->response_type & 0x7f;
      if (type == XCB_SELECTION_NOTIFY) {
        const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
        if (Request* read = Find(notify->property); read != nullptr && !read->notified) {
          Got& got = read->got;
          read->notified = true;
          // The announcement, left in place: deleting it asks for the first chunk.
          got.answered =
              notify->property != XCB_NONE && Take(read->property, got.bytes, got.type, true);
          got.incremental = got.answered && got.type == incr_;
          if (got.incremental && ending_ != Ending::kFallsSilent) {
            got.bytes.clear();
            read->held = true;
          } else {
            if (got.answered && !got.incremental) {
              xcb_delete_property(connection_, window_, read->property);
            }
            read->ended = true;
          }
          Release();
        }
      } else if (type == XCB_PROPERTY_NOTIFY) {
        const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
        Request* read = Find(notify->atom);
        QByteArray chunk;
        if (read != nullptr && read->got.incremental && !read->held && !read->ended &&
            notify->state == XCB_PROPERTY_NEW_VALUE &&
            Take(read->property, chunk, read->got.type)) {
          Got& got = read->got;
          got.bytes += chunk;
          got.largestChunk = std::max(got.largestChunk, static_cast<std::size_t>(chunk.size()));
          if (!chunk.isEmpty()) {
            ++got.chunks;
          }
          read->ended = chunk.isEmpty();
          if (ending_ == Ending::kLeavesAfterTwoChunks && got.chunks == 2) {
            xcb_destroy_window(connection_, window_);
            for (Request& each : requests_) {
              each.ended = true;
            }
          }
          Release();
        }
      }
      std::free(event);
      xcb_flush(connection_);
    }
  }

  Ending ending_;
  xcb_atom_t incr_ = XCB_NONE;
  std::vector<Request> requests_;
  std::atomic<bool> done_{false};
};

// Sends `event` as the 32 bytes of a wire event, which xcb_send_event takes.
template <typename Event>
void SendEvent(xcb_connection_t* connection, xcb_window_t to, std::uint32_t mask,
               const Event& event) {
  std::array<char, 32> wire{};
  static_assert(sizeof event <= wire.size());
  std::memcpy(wire.data(), &event, sizeof event);
  xcb_send_event(connection, 0, to, mask, wire.data());
}

// A client that has a selection's text (the clipboard's unless told) sent to a property of a
// window not its own, as any client may: by a request of its own (ConvertSelection), or by one it
// forges and sends to the owner. What the owner then puts there it reads as a reader would (in
// chunks, if it says INCR), watching the window with a mask of its own connection's, which leaves
// other clients' alone.
class Intruder : private OtherClient {
 public:
  Intruder(xcb_window_t requestor, bool forged, const char* selection = "CLIPBOARD",
           xcb_atom_t property = XCB_NONE)
      : OtherClient(XCB_EVENT_MASK_NO_EVENT), requestor_(requestor), property_(property) {
    if (property_ == XCB_NONE) {
      property_ = Atom(connection_, "TEST_INTRUSION");
    }
    const std::array<std::uint32_t, 1> events{XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_change_window_attributes(connection_, requestor_, XCB_CW_EVENT_MASK, events.data());
    const xcb_atom_t clipboard = Atom(connection_, selection);
    const xcb_atom_t target = Atom(connection_, "UTF8_STRING");
    if (forged) {
      const XcbPointer<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
          connection_, xcb_get_selection_owner(connection_, clipboard), nullptr));
      const xcb_selection_request_event_t request{.response_type = XCB_SELECTION_REQUEST,
                                                  .pad0 = 0,
                                                  .sequence = 0,
                                                  .time = XCB_CURRENT_TIME,
                                                  .owner = owner->owner,
                                                  .requestor = requestor_,
                                                  .selection = clipboard,
                                                  .target = target,
                                                  .property = property_};
      SendEvent(connection_, owner->owner, XCB_EVENT_MASK_NO_EVENT, request);
    } else {
      xcb_convert_selection(connection_, requestor_, clipboard, target, property_,
                            XCB_CURRENT_TIME);
    }
    // A round trip: the owner has the request before any that another client makes after this.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    Run([this] { Read(); });
  }
  Intruder(const Intruder&) = delete;
  Intruder& operator=(const Intruder&) = delete;
  Intruder(Intruder&&) = delete;
  Intruder& operator=(Intruder&&) = delete;
  ~Intruder() { Stop(); }

  // How many times the owner wrote to the property.
  [[nodiscard]] int Writes() const { return writes_; }

 private:
  void Read() {
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
      const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
      if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && notify->window == requestor_ &&
          notify->atom == property_ && notify->state == XCB_PROPERTY_NEW_VALUE) {
        ++writes_;
        // Deleting it asks for the next chunk.
        std::free(
            xcb_get_property_reply(connection_,
                                   xcb_get_property(connection_, 1, requestor_, property_,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 0x7fffffff / 4),
                                   nullptr));
      }
      std::free(event);
      xcb_flush(connection_);
    }
  }

  xcb_window_t requestor_;
  xcb_atom_t property_;
  std::atomic<int> writes_{0};
};

// Everything one read gave.
struct Received {
  QString text;
  std::vector<qsizetype> chunkSizes;
  int finished = 0;
  int failed = 0;
};

class SelectionReaderTest : public testing::Test {
 protected:
  // The program's own: an owner that sends 5 MB in one property takes some 100 ms to answer on an
  // idle machine, and a loaded one has taken over a second.
  static constexpr auto kTimeout = SelectionReader::kDefaultTimeout;

  SelectionReaderTest() : reader(nullptr, kTimeout) {
    QObject::connect(&reader, &SelectionReader::Chunk, &reader, [this](const QString& chunk) {
      received.text += chunk;
      received.chunkSizes.push_back(chunk.size());
    });
    QObject::connect(&reader, &SelectionReader::Finished, &reader, [this] { ++received.finished; });
    QObject::connect(&reader, &SelectionReader::Failed, &reader, [this] { ++received.failed; });
  }

  // Reads the selection to its end, and a little past it for any signal that should not come.
  void Read(QClipboard::Mode mode) {
    ASSERT_TRUE(reader.Start(mode));
    EXPECT_TRUE(reader.Reading());
    EXPECT_TRUE(QTest::qWaitFor([this] { return received.finished + received.failed > 0; }, 30000));
    QTest::qWait(100);
    EXPECT_FALSE(reader.Reading());
    EXPECT_EQ(received.finished + received.failed, 1);
  }

  SelectionReader reader;
  Received received;
};

struct ReadCase {
  const char* name;
  QClipboard::Mode mode;
  Offer offer;
  // The text as it should arrive.
  QString expected;
  // The window's thread busy for a while in every turn of its loop, as when the pane inserts a
  // slice: replies and the owner's events pile up between the reader's turns.
  bool busyThread = false;
};

TEST_F(SelectionReaderTest, ATextArrivesExactlyAndInOrderHoweverTheOwnerSendsIt) {
  const QString large = MixedText(5 * 1024 * 1024);
  const QString incremental = MixedText(300 * 1024);
  const QString latin1 = QStringLiteral("Größe: 25 °C, ½ Hub");
  const std::vector<ReadCase> cases = {
      {"small text",
       QClipboard::Clipboard,
       {.text = QStringLiteral("Hub 1, 電圧 🎛\n")},
       QStringLiteral("Hub 1, 電圧 🎛\n")},
      {"empty text", QClipboard::Clipboard, {.text = QString()}, QString()},
      {"5 MB in one property", QClipboard::Clipboard, {.text = large}, large},
      {"PRIMARY in chunks that end inside characters",
       QClipboard::Selection,
       {.text = incremental, .chunkBytes = 4093},
       incremental},
      {"chunks larger than a piece",
       QClipboard::Clipboard,
       {.text = incremental, .chunkBytes = 100'001},
       incremental},
      {"no chunk before the empty one",
       QClipboard::Clipboard,
       {.text = QString(), .chunkBytes = 4096},
       QString()},
      {"UTF-8 that ends inside a character",
       QClipboard::Clipboard,
       {.bytes = QByteArray("Hub \xE2\x82")},
       QStringLiteral("Hub \uFFFD")},
      {"UTF8_STRING refused, STRING read as Latin-1",
       QClipboard::Clipboard,
       {.text = latin1, .types = {"STRING"}},
       latin1},
      {"chunks while the window's thread is busy",
       QClipboard::Clipboard,
       {.text = MixedText(40 * 1024), .chunkBytes = 4093},
       MixedText(40 * 1024),
       true},
  };
  for (const ReadCase& row : cases) {
    SCOPED_TRACE(row.name);
    received = {};
    const SelectionOwner owner(row.mode == QClipboard::Selection ? "PRIMARY" : "CLIPBOARD",
                               row.offer);
    QTimer busy;
    QObject::connect(&busy, &QTimer::timeout, &busy, [] { QThread::msleep(20); });
    if (row.busyThread) {
      busy.start(0);
    }
    Read(row.mode);
    EXPECT_EQ(received.finished, 1);
    EXPECT_TRUE(received.text == row.expected)
        << received.text.size() << " characters arrived of " << row.expected.size();
    // A piece per turn: no chunk larger than one read, and none empty.
    for (const qsizetype size : received.chunkSizes) {
      EXPECT_GT(size, 0);
      EXPECT_LE(size, static_cast<qsizetype>(SelectionReader::kPieceBytes));
    }
  }
}

TEST_F(SelectionReaderTest, ATransferWithNothingToReadFails) {
  const QString text = MixedText(64 * 1024);
  struct FailCase {
    const char* name;
    std::optional<Offer> offer;
    // The chunks that came before the failure.
    QString expected;
  };
  const std::vector<FailCase> cases = {
      {"no owner", std::nullopt, QString()},
      {"owner refuses both types", Offer{.text = text, .types = {"TEXT"}}, QString()},
      {"owner never answers", Offer{.text = text, .silent = true}, QString()},
      {"owner falls silent after two chunks",
       Offer{.text = text, .chunkBytes = 1000, .chunksBeforeSilence = 2},
       // Without the start of a character cut off at the end.
       QStringDecoder(QStringDecoder::Utf8)(text.toUtf8().first(2000))},
  };
  for (const FailCase& row : cases) {
    SCOPED_TRACE(row.name);
    received = {};
    std::optional<SelectionOwner> owner;
    if (row.offer) {
      owner.emplace("CLIPBOARD", *row.offer);
    }
    Read(QClipboard::Clipboard);
    EXPECT_EQ(received.failed, 1);
    EXPECT_EQ(received.text, row.expected);
  }
}

TEST_F(SelectionReaderTest, WhatThisProcessOffersIsLeftToQtsClipboard) {
  for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
    QApplication::clipboard()->setText(QStringLiteral("ours"), mode);
    ASSERT_TRUE(QTest::qWaitFor([mode] {
      return mode == QClipboard::Selection ? QApplication::clipboard()->ownsSelection()
                                           : QApplication::clipboard()->ownsClipboard();
    }));
    EXPECT_FALSE(reader.Start(mode));
    EXPECT_FALSE(reader.Reading());
    QApplication::clipboard()->clear(mode);
  }
}

TEST_F(SelectionReaderTest, ACancelledTransferSaysNothingMoreAndAStartReadsAfresh) {
  const QString text = MixedText(64 * 1024);
  const SelectionOwner owner("CLIPBOARD", {.text = text, .chunkBytes = 1000});
  ASSERT_TRUE(reader.Start(QClipboard::Clipboard));
  ASSERT_TRUE(QTest::qWaitFor([this] { return !received.text.isEmpty(); }));
  reader.Cancel();
  EXPECT_FALSE(reader.Reading());
  const qsizetype afterCancel = received.text.size();
  QTest::qWait(static_cast<int>((kTimeout + 200ms).count()));
  EXPECT_EQ(received.text.size(), afterCancel);
  EXPECT_EQ(received.finished + received.failed, 0);

  // A second Start drops the transfer under way, as Cancel does.
  ASSERT_TRUE(reader.Start(QClipboard::Clipboard));
  ASSERT_TRUE(QTest::qWaitFor([this, afterCancel] { return received.text.size() > afterCancel; }));
  received = {};
  Read(QClipboard::Clipboard);
  EXPECT_EQ(received.finished, 1);
  EXPECT_TRUE(received.text == text);
  EXPECT_EQ(owner.Requests(), 3);
}

// A consumer that has more than it can take holds the reading: nothing is read or comes while it
// is held, however long (the owner's wait is no silence of the owner's), and after Resume the
// text comes whole and exact, when the reading is held again at every chunk too.
TEST_F(SelectionReaderTest, APausedReaderReadsNothingAndResumedReadsOnExactly) {
  const QString large = MixedText(5 * 1024 * 1024);
  const QString incremental = MixedText(300 * 1024);
  struct PauseCase {
    const char* name;
    Offer offer;
    // Paused at once after Start, before the owner has answered; otherwise at the first chunk.
    bool pausedAtStart;
    // The chunks the owner has sent while the reading is held: those the reader had asked for.
    int ownerChunks;
  };
  const std::vector<PauseCase> cases = {
      // The first chunk read whole, which asked for the second.
      {"in chunks that end inside characters", {.text = incremental, .chunkBytes = 4093}, false, 2},
      {"in chunks, before the owner answers", {.text = incremental, .chunkBytes = 4093}, true, 0},
      // The first piece of the first chunk read; the second is not asked for.
      {"chunks larger than a piece", {.text = incremental, .chunkBytes = 100'001}, false, 1},
      {"5 MB in one property", {.text = large}, false, 0},
  };
  for (const PauseCase& row : cases) {
    SCOPED_TRACE(row.name);
    received = {};
    const SelectionOwner owner("CLIPBOARD", row.offer);
    QMetaObject::Connection hold =
        QObject::connect(&reader, &SelectionReader::Chunk, &reader, [this] { reader.Pause(); });
    ASSERT_TRUE(reader.Start(QClipboard::Clipboard));
    if (row.pausedAtStart) {
      reader.Pause();
    } else {
      ASSERT_TRUE(QTest::qWaitFor([this] { return !received.chunkSizes.empty(); }));
    }
    QObject::disconnect(hold);
    EXPECT_TRUE(reader.Paused());
    const std::size_t chunksBefore = received.chunkSizes.size();
    QTest::qWait(static_cast<int>((kTimeout + 300ms).count()));
    EXPECT_EQ(received.chunkSizes.size(), chunksBefore);
    EXPECT_EQ(received.finished + received.failed, 0);
    EXPECT_EQ(owner.ChunksSent(), row.ownerChunks);
    EXPECT_TRUE(reader.Reading());

    // Held again at every chunk, and carried on in the next turn.
    hold = QObject::connect(&reader, &SelectionReader::Chunk, &reader, [this] {
      reader.Pause();
      QTimer::singleShot(0, &reader, [this] { reader.Resume(); });
    });
    reader.Resume();
    EXPECT_FALSE(reader.Paused());
    EXPECT_TRUE(QTest::qWaitFor([this] { return received.finished + received.failed > 0; }, 30000));
    QObject::disconnect(hold);
    QTest::qWait(100);
    EXPECT_EQ(received.finished, 1);
    EXPECT_EQ(received.failed, 0);
    EXPECT_TRUE(received.text == row.offer.text)
        << received.text.size() << " characters arrived of " << row.offer.text.size();
    for (const qsizetype size : received.chunkSizes) {
      EXPECT_GT(size, 0);
      EXPECT_LE(size, static_cast<qsizetype>(SelectionReader::kPieceBytes));
    }
  }
}

TEST_F(SelectionReaderTest, APausedTransferCanBeCancelledAndTheNextStartIsNotHeld) {
  const QString text = MixedText(64 * 1024);
  const SelectionOwner owner("CLIPBOARD", {.text = text, .chunkBytes = 1000});
  ASSERT_TRUE(reader.Start(QClipboard::Clipboard));
  ASSERT_TRUE(QTest::qWaitFor([this] { return !received.text.isEmpty(); }));
  reader.Pause();
  reader.Cancel();
  EXPECT_FALSE(reader.Reading());
  EXPECT_FALSE(reader.Paused());
  const qsizetype afterCancel = received.text.size();
  reader.Resume();
  QTest::qWait(static_cast<int>((kTimeout + 200ms).count()));
  EXPECT_EQ(received.text.size(), afterCancel);
  EXPECT_EQ(received.finished + received.failed, 0);

  received = {};
  Read(QClipboard::Clipboard);
  EXPECT_EQ(received.finished, 1);
  EXPECT_TRUE(received.text == text);
}

// The log pane's copy, or its selection as PRIMARY, with text of every width in UTF-8, lines
// (the document's paragraph separators) and a no-break space.
class SelectionServerTest : public testing::Test {
 protected:
  static constexpr int kWaitMs = 30000;

  SelectionServerTest() {
    pane.setPlainText(MixedText(1024 * 1024) + QStringLiteral("25\u00A0°C"));
  }

  // The whole log as the clipboard, or as PRIMARY (Select All by its keys, as the user does);
  // true once this process owns it.
  bool Offer(QClipboard::Mode mode) {
    QTest::keyClick(&pane, Qt::Key_A, Qt::ControlModifier);
    if (mode == QClipboard::Clipboard) {
      pane.copy();
      return QTest::qWaitFor([] { return QApplication::clipboard()->ownsClipboard(); });
    }
    return QTest::qWaitFor([] { return QApplication::clipboard()->ownsSelection(); });
  }

  static bool ReadToTheEnd(const TestRequestor& requestor) {
    return QTest::qWaitFor([&requestor] { return requestor.Done(); }, kWaitMs);
  }

  LogPane pane;
};

TEST_F(SelectionServerTest, ALargeSelectionGoesOutInChunksExactly) {
  struct ServeCase {
    QClipboard::Mode mode;
    const char* target;
    // The type of the chunks, and their text.
    const char* type;
    bool latin1;
  };
  const std::vector<ServeCase> cases = {
      {QClipboard::Clipboard, "UTF8_STRING", "UTF8_STRING", false},
      {QClipboard::Selection, "text/plain;charset=utf-8", "text/plain;charset=utf-8", false},
      {QClipboard::Clipboard, "STRING", "STRING", true},
      {QClipboard::Selection, "TEXT", "STRING", true},
  };
  const QString plain = pane.toPlainText();
  for (const ServeCase& row : cases) {
    SCOPED_TRACE(row.target);
    ASSERT_TRUE(Offer(row.mode));
    const TestRequestor requestor(row.mode == QClipboard::Selection ? "PRIMARY" : "CLIPBOARD",
                                  row.target);
    ASSERT_TRUE(ReadToTheEnd(requestor));
    const Got& got = requestor.Result();
    EXPECT_TRUE(got.incremental);
    EXPECT_EQ(got.type, requestor.Named(row.type));
    const QByteArray expected = row.latin1 ? plain.toLatin1() : plain.toUtf8();
    EXPECT_TRUE(got.bytes == expected) << got.bytes.size() << " bytes of " << expected.size();
    // A chunk per request, each a few tens of kilobytes.
    EXPECT_GE(got.chunks, static_cast<std::size_t>(plain.size() / SelectionServer::kChunkUnits));
    EXPECT_LE(got.largestChunk, static_cast<std::size_t>(3 * SelectionServer::kChunkUnits));
    EXPECT_EQ(SelectionServer::Transfers(), 0);
  }
}

// The event mask Qt's connection has on `window`.
std::uint32_t QtEventMask(xcb_window_t window) {
  xcb_connection_t* connection =
      qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  const XcbPointer<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
      connection, xcb_get_window_attributes(connection, window), nullptr));
  return reply != nullptr ? reply->your_event_mask : 0;
}

// Any client may name a window of this program, or the root, as the one to send the selection to.
// The server must not take the mask of Qt's connection on it for its own (Qt's window would hear
// no key and no repaint any more), nor write the text to it.
TEST_F(SelectionServerTest, ARequestNamingAWindowOfThisProgramOrTheRootLeavesItAlone) {
  pane.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
  int keys = 0;
  struct KeyCounter final : QObject {
    explicit KeyCounter(int& count) : count_(count) {}
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
      count_ += event->type() == QEvent::KeyPress ? 1 : 0;
      return false;
    }
    int& count_;
  } keyCounter(keys);
  pane.windowHandle()->installEventFilter(&keyCounter);
  ASSERT_TRUE(Offer(QClipboard::Clipboard));
  // The keys below type into the pane.
  const QByteArray offered = pane.toPlainText().toUtf8();

  const auto paneWindow = static_cast<xcb_window_t>(pane.winId());
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  struct IntrusionCase {
    const char* name;
    xcb_window_t window;
    bool forged;
  };
  const std::vector<IntrusionCase> cases = {
      {"the pane's window, a request of the client's own", paneWindow, false},
      {"the pane's window, a forged request", paneWindow, true},
      {"the root, a request of the client's own", root, false},
      {"the root, a forged request", root, true},
  };
  for (const IntrusionCase& row : cases) {
    SCOPED_TRACE(row.name);
    const std::uint32_t before = QtEventMask(row.window);
    {
      const Intruder intruder(row.window, row.forged);
      // Requests are served in order: the intruder's has been by the time this one is.
      const TestRequestor next("CLIPBOARD", "UTF8_STRING");
      ASSERT_TRUE(ReadToTheEnd(next));
      EXPECT_TRUE(next.Result().bytes == offered);
      // Any transfer to the intruder's window run to its end.
      EXPECT_TRUE(QTest::qWaitFor([] { return SelectionServer::Transfers() == 0; }, kWaitMs));
      EXPECT_EQ(intruder.Writes(), 0);
    }
    EXPECT_EQ(QtEventMask(row.window), before);
    if (row.window == paneWindow) {
      // A key sent to those clients that asked for keys on the window.
      const int keysBefore = keys;
      const xcb_key_press_event_t key{.response_type = XCB_KEY_PRESS,
                                      .detail = 38,
                                      .sequence = 0,
                                      .time = XCB_CURRENT_TIME,
                                      .root = root,
                                      .event = paneWindow,
                                      .child = XCB_NONE,
                                      .root_x = 0,
                                      .root_y = 0,
                                      .event_x = 1,
                                      .event_y = 1,
                                      .state = 0,
                                      .same_screen = 1,
                                      .pad0 = 0};
      SendEvent(connection, paneWindow, XCB_EVENT_MASK_KEY_PRESS, key);
      xcb_flush(connection);
      EXPECT_TRUE(QTest::qWaitFor([&] { return keys > keysBefore; }, 5000));
    }
  }
  xcb_disconnect(connection);
}

// The owner of what the pane pastes learns the window and property its reader reads from, and may
// forge a request for the pane's own PRIMARY selection naming them: the server refuses it, as it
// does for Qt's windows, so that nothing of the pane's text gets into its paste.
TEST_F(SelectionServerTest, AForgedRequestNamingThePanesReaderWindowIsRefused) {
  pane.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
  ASSERT_TRUE(Offer(QClipboard::Selection));
  const QByteArray offered = pane.toPlainText().toUtf8();
  const SelectionOwner owner("CLIPBOARD", {.silent = true});
  ASSERT_TRUE(owner.Owns());
  const QString before = pane.toPlainText();
  QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(pane.EditsPending());
  ASSERT_TRUE(QTest::qWaitFor([&owner] { return owner.Requests() > 0; }, kWaitMs));
  {
    const Intruder intruder(owner.LastRequestor(), true, "PRIMARY", owner.LastProperty());
    // Requests are served in order: the intruder's has been by the time this one is.
    const TestRequestor next("PRIMARY", "UTF8_STRING");
    ASSERT_TRUE(ReadToTheEnd(next));
    EXPECT_TRUE(next.Result().bytes == offered);
    EXPECT_TRUE(QTest::qWaitFor([] { return SelectionServer::Transfers() == 0; }, kWaitMs));
    EXPECT_EQ(intruder.Writes(), 0);
  }
  QTest::keyClick(&pane, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([this] { return !pane.EditsPending(); }, kWaitMs));
  EXPECT_EQ(pane.toPlainText(), before);
}

// A reader may read two properties of one window at once; the end of the one must not end the
// other, nor the server's following of the window's events while the other goes on.
TEST_F(SelectionServerTest, TwoTransfersToOneWindowBothEndWhenTheFirstEndsFirst) {
  ASSERT_TRUE(Offer(QClipboard::Clipboard));
  const TestRequestor requestor("CLIPBOARD", "UTF8_STRING", Ending::kReadsAll, 2);
  ASSERT_TRUE(ReadToTheEnd(requestor));
  const QByteArray expected = pane.toPlainText().toUtf8();
  for (std::size_t read = 0; read < 2; ++read) {
    SCOPED_TRACE(read);
    EXPECT_TRUE(requestor.Result(read).incremental);
    EXPECT_TRUE(requestor.Result(read).bytes == expected)
        << requestor.Result(read).bytes.size() << " bytes of " << expected.size();
  }
  EXPECT_EQ(SelectionServer::Transfers(), 0);
  // Nor does the server follow the window any more once both have ended.
  EXPECT_EQ(QtEventMask(requestor.Window()), 0u);
}

// Many programs reading the pane's copy at once: a turn writes no more than a few chunks, to the
// readers that have waited longest, and every reader gets the text whole.
TEST_F(SelectionServerTest, ManyReadersAtOnceGetAFewChunksPerTurnAndEachTheWholeText) {
  pane.setPlainText(MixedText(256 * 1024));
  ASSERT_TRUE(Offer(QClipboard::Clipboard));
  const QByteArray expected = pane.toPlainText().toUtf8();
  std::vector<std::unique_ptr<TestRequestor>> readers;
  for (int i = 0; i < 50; ++i) {
    readers.push_back(std::make_unique<TestRequestor>("CLIPBOARD", "UTF8_STRING"));
  }
  for (std::size_t i = 0; i < readers.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(ReadToTheEnd(*readers[i]));
    EXPECT_TRUE(readers[i]->Result().incremental);
    EXPECT_TRUE(readers[i]->Result().bytes == expected)
        << readers[i]->Result().bytes.size() << " bytes of " << expected.size();
  }
  EXPECT_EQ(SelectionServer::Transfers(), 0);
  // The readers did wait in line: the bound was met, and held.
  EXPECT_EQ(SelectionServer::MostWritesInATurn(), SelectionServer::kWritesPerTurn);
}

TEST_F(SelectionServerTest, SmallSelectionsAndOtherRequestsAreLeftToQt) {
  ASSERT_TRUE(Offer(QClipboard::Clipboard));
  const TestRequestor targets("CLIPBOARD", "TARGETS");
  ASSERT_TRUE(ReadToTheEnd(targets));
  EXPECT_TRUE(targets.Result().answered);
  EXPECT_FALSE(targets.Result().incremental);
  EXPECT_EQ(targets.Result().type, xcb_atom_t{XCB_ATOM_ATOM});

  pane.setPlainText(QStringLiteral("Error 5 from Tervox_Stop.\nHub 電圧"));
  ASSERT_TRUE(Offer(QClipboard::Clipboard));
  const TestRequestor small("CLIPBOARD", "UTF8_STRING");
  ASSERT_TRUE(ReadToTheEnd(small));
  EXPECT_FALSE(small.Result().incremental);
  EXPECT_EQ(small.Result().bytes, QByteArray("Error 5 from Tervox_Stop.\nHub 電圧"));
}

TEST_F(SelectionServerTest, AReaderThatGoesAwayOrFallsSilentIsDroppedAndTheNextOneServed) {
  ASSERT_TRUE(Offer(QClipboard::Clipboard));
  struct DropCase {
    const char* name;
    Ending ending;
    // Its window stays until the transfer is dropped; otherwise it goes with the reader.
    bool windowStays;
  };
  const std::vector<DropCase> cases = {
      {"goes away after two chunks", Ending::kLeavesAfterTwoChunks, false},
      {"falls silent", Ending::kFallsSilent, true},
      {"falls silent, then goes away", Ending::kFallsSilent, false},
  };
  for (const DropCase& row : cases) {
    SCOPED_TRACE(row.name);
    std::optional<TestRequestor> ended(std::in_place, "CLIPBOARD", "UTF8_STRING", row.ending);
    ASSERT_TRUE(ReadToTheEnd(*ended));
    QElapsedTimer since;
    since.start();
    EXPECT_TRUE(ended->Result().incremental);
    EXPECT_EQ(ended->Result().chunks, row.ending == Ending::kFallsSilent ? 0u : 2u);
    if (row.ending == Ending::kFallsSilent) {
      // Still waited for while it might take its chunks yet.
      QTest::qWait(500);
      EXPECT_EQ(SelectionServer::Transfers(), 1);
    }
    if (!row.windowStays) {
      ended.reset();
      since.start();
    }
    // When its window goes (or at the error of a write to it), or after the silence: the one
    // takes a few milliseconds, the other at least kTimeout from the last chunk.
    const int dropMs = static_cast<int>((SelectionServer::kTimeout * 2).count());
    EXPECT_TRUE(QTest::qWaitFor([] { return SelectionServer::Transfers() == 0; }, dropMs));
    if (row.windowStays) {
      EXPECT_GE(since.elapsed(), SelectionServer::kTimeout.count());
    } else {
      EXPECT_LT(since.elapsed(), (SelectionServer::kTimeout / 2).count());
    }
    ended.reset();

    const TestRequestor next("CLIPBOARD", "UTF8_STRING");
    ASSERT_TRUE(ReadToTheEnd(next));
    EXPECT_TRUE(next.Result().incremental);
    EXPECT_TRUE(next.Result().bytes == pane.toPlainText().toUtf8());
  }
}

// A reader waiting in line, for the announcement of its transfer or for its next chunk, waits for
// this side, however long the line takes: with the window's thread slow, each turn longer than the
// server's look for silent readers, the readers at the back wait longer than kTimeout, and none of
// them is dropped as silent.
TEST_F(SelectionServerTest, AReaderWaitingInLineLongerThanTheTimeoutIsNotDroppedAsSilent) {
  pane.setPlainText(MixedText(100 * 1024));
  ASSERT_TRUE(Offer(QClipboard::Clipboard));
  const QByteArray expected = pane.toPlainText().toUtf8();
  static constexpr auto kTurn = SelectionServer::kTimeout / 4;
  QTimer slow;
  QObject::connect(&slow, &QTimer::timeout, &slow,
                   [] { QThread::msleep(static_cast<unsigned long>(kTurn.count())); });
  // Six turns to announce every transfer: the first readers, once announced, wait behind the
  // others' announcements for five turns, longer than kTimeout.
  std::vector<std::unique_ptr<TestRequestor>> readers;
  for (int i = 0; i < 6 * SelectionServer::kWritesPerTurn; ++i) {
    readers.push_back(std::make_unique<TestRequestor>("CLIPBOARD", "UTF8_STRING"));
  }
  slow.start(0);
  QTest::qWait(static_cast<int>((SelectionServer::kTimeout + 2 * kTurn).count()));
  slow.stop();
  for (std::size_t i = 0; i < readers.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(ReadToTheEnd(*readers[i]));
    EXPECT_TRUE(readers[i]->Result().bytes == expected)
        << readers[i]->Result().bytes.size() << " bytes of " << expected.size();
  }
  EXPECT_EQ(SelectionServer::Transfers(), 0);
}

// What is served follows the clipboard and PRIMARY, each on its own, as they change: the pane's
// copy in chunks, any other data by Qt.
TEST_F(SelectionServerTest, WhatIsServedFollowsEachSelectionAsItChanges) {
  QClipboard* clipboard = QApplication::clipboard();
  const QString other =
      MixedText(100 * 1024).replace(QStringLiteral("Error"), QStringLiteral("Note"));
  const QByteArray copy = pane.toPlainText().toUtf8();
  struct Step {
    const char* name;
    std::function<bool()> change;
    const char* selection;
    bool incremental;
    QByteArray expected;
  };
  const std::vector<Step> steps = {
      {"Qt's text as the clipboard",
       [&] {
         clipboard->setText(other);
         return QTest::qWaitFor([clipboard] { return clipboard->ownsClipboard(); });
       },
       "CLIPBOARD", false, other.toUtf8()},
      {"the pane's copy in its place", [this] { return Offer(QClipboard::Clipboard); }, "CLIPBOARD",
       true, copy},
      {"Qt's text again",
       [&] {
         clipboard->setText(other);
         return QTest::qWaitFor([clipboard] { return clipboard->ownsClipboard(); });
       },
       "CLIPBOARD", false, other.toUtf8()},
      {"the pane's selection as PRIMARY", [this] { return Offer(QClipboard::Selection); },
       "PRIMARY", true, copy},
      {"the clipboard still Qt's", [] { return true; }, "CLIPBOARD", false, other.toUtf8()},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    ASSERT_TRUE(step.change());
    const TestRequestor requestor(step.selection, "UTF8_STRING");
    ASSERT_TRUE(ReadToTheEnd(requestor));
    EXPECT_EQ(requestor.Result().incremental, step.incremental);
    EXPECT_TRUE(requestor.Result().bytes == step.expected)
        << requestor.Result().bytes.size() << " bytes of " << step.expected.size();
  }
}

// A paste from another program that never ends: the pane reads it no faster than it puts it in,
// stops at its limit with the text that came, exactly, and undoes it in one step.
TEST_F(SelectionReaderTest, ThePaneReadsAPasteThatNeverEndsAtItsOwnPaceAndStopsAtItsLimit) {
  const QString line = QStringLiteral("Error 7 from Tervox_QueueMulti. Another program's line.\n");
  // Chunks far larger than the reader's pieces: read without a pause, one would pile up in the
  // pane some 48 KiB a turn.
  constexpr qsizetype kChunk = 1024 * 1024;
  const SelectionOwner owner("CLIPBOARD",
                             {.text = line.repeated(50000), .chunkBytes = kChunk, .endless = true});
  LogPane pane;
  constexpr qsizetype kLimit = 4 * 1024 * 1024 + 5;
  pane.SetPasteLimit(kLimit);
  QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(pane.EditsPending());
  qsizetype mostAhead = 0;
  QElapsedTimer elapsed;
  elapsed.start();
  while (pane.EditsPending() && elapsed.elapsed() < 60000) {
    QApplication::processEvents();
    mostAhead = std::max(mostAhead, owner.BytesSent() - pane.document()->characterCount());
  }
  ASSERT_FALSE(pane.EditsPending());
  // Ahead of the pane: the chunk being read, and of what was read, a few slices and a piece.
  EXPECT_LE(mostAhead, kChunk + LogPane::kReadAheadUnits + SelectionReader::kPieceBytes +
                           LogPane::kSliceUnits);
  // The owner's text is a whole number of lines, so the stream is the line over and over.
  const QString expected = line.repeated(kLimit / line.size() + 1).left(kLimit);
  EXPECT_TRUE(pane.toPlainText() == expected) << pane.toPlainText().size() << " of " << kLimit;
  pane.Undo();
  ASSERT_TRUE(QTest::qWaitFor([&pane] { return !pane.EditsPending(); }, 30000));
  EXPECT_TRUE(pane.toPlainText().isEmpty());
}

// A limit that falls between the two halves of a character leaves the whole character out; one
// just after it keeps it whole.
TEST_F(SelectionReaderTest, APasteStoppedAtItsLimitNeverSplitsACharacter) {
  const QString text = QString(9, u'a') + QStringLiteral("\U0001F600bcd");
  struct Row {
    qsizetype limit;
    QString pasted;
  };
  for (const Row& row : {Row{10, QString(9, u'a')}, Row{11, text.left(11)}}) {
    SCOPED_TRACE(row.limit);
    const SelectionOwner owner("CLIPBOARD", {.text = text});
    LogPane pane;
    pane.SetPasteLimit(row.limit);
    QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&pane] { return !pane.EditsPending(); }, 10000));
    EXPECT_TRUE(pane.toPlainText() == row.pasted) << pane.toPlainText().toStdString();
  }
}

// The limit holds for each paste from another program, not for the pastes together.
TEST_F(SelectionReaderTest, EachPasteFromAnotherProgramHasTheWholeLimit) {
  const QString text = QStringLiteral("Error 5 from Tervox_QueueMulti.");
  const SelectionOwner owner("CLIPBOARD", {.text = text});
  LogPane pane;
  pane.SetPasteLimit(text.size() + 10);
  for (int paste = 0; paste < 2; ++paste) {
    SCOPED_TRACE(paste);
    pane.moveCursor(QTextCursor::End);
    QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&pane] { return !pane.EditsPending(); }, 10000));
  }
  EXPECT_TRUE(pane.toPlainText() == text + text) << pane.toPlainText().toStdString();
}

// Another program's CR LF split between two chunks of its transfer is one line break in the pane.
TEST_F(SelectionReaderTest, ACrLfSplitBetweenTwoChunksPastesAsOneLineBreak) {
  const QString text = QString(4095, u'a') + QStringLiteral("\r\nb");
  const SelectionOwner owner("CLIPBOARD", {.text = text, .chunkBytes = 4096});
  LogPane pane;
  QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor([&pane] { return !pane.EditsPending(); }, 10000));
  EXPECT_EQ(pane.document()->blockCount(), 2);
  EXPECT_TRUE(pane.toPlainText() == QString(4095, u'a') + QStringLiteral("\nb"));
}

// Escape ends a paste from another program at what has arrived; what is typed after it follows.
TEST_F(SelectionReaderTest, EscapeEndsAPasteFromAnotherProgramAtWhatHasArrived) {
  const QString line = QStringLiteral("0123456789\n");
  const SelectionOwner owner("CLIPBOARD",
                             {.text = line.repeated(1000), .chunkBytes = 4096, .endless = true});
  LogPane pane;
  QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor([&pane] { return pane.toPlainText().size() > 50000; }, 30000));
  QTest::keyClick(&pane, Qt::Key_Escape);
  QTest::keyClicks(&pane, QStringLiteral("typed"));
  ASSERT_TRUE(QTest::qWaitFor([&pane] { return !pane.EditsPending(); }, 5000));
  const QString text = pane.toPlainText();
  ASSERT_TRUE(text.endsWith(QStringLiteral("typed")));
  const QString pasted = text.chopped(5);
  EXPECT_TRUE(pasted == line.repeated(pasted.size() / line.size() + 1).left(pasted.size()));
  EXPECT_LT(pasted.size(), LogPane::kPasteLimitUnits);
}

class XclipReadTest : public SelectionReaderTest {
 protected:
  XclipReadTest() = default;
  ~XclipReadTest() override {
    xclip.kill();
    xclip.waitForFinished();
  }
  XclipReadTest(const XclipReadTest&) = delete;
  XclipReadTest& operator=(const XclipReadTest&) = delete;
  XclipReadTest(XclipReadTest&&) = delete;
  XclipReadTest& operator=(XclipReadTest&&) = delete;

  // xclip offers `text` as the clipboard, and owns it once this returns true.
  bool Offer(const QString& text) {
    xclip.start(QStringLiteral(XCLIP_PROGRAM),
                {QStringLiteral("-quiet"), QStringLiteral("-i"), QStringLiteral("-selection"),
                 QStringLiteral("clipboard")});
    if (!xclip.waitForStarted()) {
      return false;
    }
    xclip.write(text.toUtf8());
    xclip.closeWriteChannel();
    return QTest::qWaitFor([] { return ClipboardOwnedElsewhere(); }, 10000);
  }

  QProcess xclip;
};

TEST_F(XclipReadTest, FiveMegabytesArriveExactly) {
  const QString text = MixedText(5 * 1024 * 1024);
  ASSERT_TRUE(Offer(text));
  Read(QClipboard::Clipboard);
  EXPECT_EQ(received.finished, 1);
  EXPECT_TRUE(received.text == text) << received.text.size() << " of " << text.size();
  EXPECT_GE(received.chunkSizes.size(), 5u * 1024 * 1024 / SelectionReader::kPieceBytes);
}

// The log pane reads a paste from another program a piece per turn, and it undoes whole.
TEST_F(XclipReadTest, ThePanePastesAnotherProgramsTextAsItIsRead) {
  const QString text = MixedText(2 * 1024 * 1024) + QStringLiteral("CR LF\r\nlast");
  ASSERT_TRUE(Offer(text));

  LogPane pane;
  pane.setPlainText(QStringLiteral("before\n"));
  pane.moveCursor(QTextCursor::End);
  QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(pane.EditsPending());
  EXPECT_LT(pane.toPlainText().size(), text.size() / 2);
  QTest::keyClicks(&pane, QStringLiteral("!"));
  ASSERT_TRUE(QTest::qWaitFor([&pane] { return !pane.EditsPending(); }, 30000));
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  EXPECT_TRUE(pane.toPlainText() == QStringLiteral("before\n") + shown + QStringLiteral("!"))
      << pane.toPlainText().size() << " of " << shown.size() + 8;

  pane.Undo();
  pane.Undo();
  ASSERT_TRUE(QTest::qWaitFor([&pane] { return !pane.EditsPending(); }, 30000));
  EXPECT_EQ(pane.toPlainText(), QStringLiteral("before\n"));
}

// A CR is held back at the end of a piece in case the LF of a CR LF comes next; at the very end
// of the text it is the last character.
TEST_F(XclipReadTest, ACrThatEndsAnotherProgramsTextIsPasted) {
  ASSERT_TRUE(Offer(QStringLiteral("Hub 1\r")));
  LogPane pane;
  pane.setPlainText(QStringLiteral("before\n"));
  pane.moveCursor(QTextCursor::End);
  QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor([&pane] { return !pane.EditsPending(); }, 30000));
  QTest::keyClicks(&pane, QStringLiteral("after"));
  EXPECT_EQ(pane.toPlainText(), QStringLiteral("before\nHub 1\nafter"));
}

// Another program reads the pane's copy of 5 MB whole and exactly.
TEST_F(XclipReadTest, AnotherProgramReadsThePanesLargeCopyExactly) {
  LogPane pane;
  pane.setPlainText(MixedText(5 * 1024 * 1024));
  pane.selectAll();
  pane.copy();
  ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::clipboard()->ownsClipboard(); }));
  xclip.start(QStringLiteral(XCLIP_PROGRAM),
              {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
  ASSERT_TRUE(QTest::qWaitFor([this] { return xclip.state() == QProcess::NotRunning; }, 60000));
  EXPECT_EQ(xclip.exitCode(), 0);
  const QByteArray read = xclip.readAllStandardOutput();
  EXPECT_TRUE(read == pane.toPlainText().toUtf8()) << read.size() << " bytes";
}

// A private X server for the run: Xvfb picks a free display and writes its number to a pipe.
class PrivateXServer {
 public:
  PrivateXServer() {
    std::array<int, 2> pipeEnds{};
    if (pipe(pipeEnds.data()) != 0) {
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(pipeEnds[0]);
      const std::string fd = std::to_string(pipeEnds[1]);
      execl(XVFB_PROGRAM, XVFB_PROGRAM, "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen",
            "0", "640x480x24", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pipeEnds[1]);
    std::string number;
    char digit = 0;
    while (read(pipeEnds[0], &digit, 1) == 1 && digit != '\n') {
      number += digit;
    }
    close(pipeEnds[0]);
    if (!number.empty()) {
      display_ = ":" + number;
    }
  }
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;
  PrivateXServer(PrivateXServer&&) = delete;
  PrivateXServer& operator=(PrivateXServer&&) = delete;
  ~PrivateXServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  [[nodiscard]] const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace

// Listing the tests needs no display; running them needs one of their own.
int main(int argc, char* argv[]) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) {
    return RUN_ALL_TESTS();
  }
  const PrivateXServer server;
  if (server.Display().empty()) {
    std::fputs("Xvfb did not start\n", stderr);
    return 1;
  }
  setenv("DISPLAY", server.Display().c_str(), 1);
  qputenv("QT_QPA_PLATFORM", "xcb");
  const QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
