// Every kind of event the board writes, through both ways it reaches the scope: the trace writer's
// line read back by the line parser, and the live ring read by the scope into its store. One row a
// kind, in the kinds' order; the text and the ring's number of each kind are pinned, as a reader of
// another build depends on them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "board_event.h"
#include "live_boards.h"
#include "live_folder.h"
#include "live_ring.h"
#include "temporary_folder.h"
#include "trace_line.h"
#include "trace_reader.h"
#include "trace_store.h"
#include "trace_writer.h"

namespace {

namespace fs = std::filesystem;
using board_output::Event;
using board_output::EventKind;
using board_output::TraceWriter;
using std::chrono::microseconds;

constexpr microseconds kAt{1000};

struct Row {
  const char* name;
  std::function<void(TraceWriter&)> write;  // the board's call
  std::string_view line;                    // the trace's line
  unsigned ringNumber;                      // the kind as the ring stores it
  Event event;                              // what the scope takes in
};

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"range",
       [](TraceWriter& w) { w.Range(kAt, 2); },
       "1000,range,2,,\n",
       0,
       {1000, EventKind::Range, {2, 0, 0}}},
      {"direct",
       [](TraceWriter& w) { w.Direct(kAt, 65535, 0, 32768); },
       "1000,direct,65535,0,32768\n",
       1,
       {1000, EventKind::Direct, {65535, 0, 32768}}},
      {"start",
       [](TraceWriter& w) { w.Start(kAt, microseconds{2500}, 25); },
       "1000,start,2500,25,\n",
       2,
       {1000, EventKind::Start, {2500, 25, 0}}},
      {"topup",
       [](TraceWriter& w) { w.TopUp(kAt, 24); },
       "1000,topup,24,,\n",
       3,
       {1000, EventKind::Topup, {24, 0, 0}}},
      {"point",
       [](TraceWriter& w) { w.Point(kAt, 49151, 1, 65535); },
       "1000,point,49151,1,65535\n",
       4,
       {1000, EventKind::Point, {49151, 1, 65535}}},
      {"underrun",
       [](TraceWriter& w) { w.Underrun(kAt, 5); },
       "1000,underrun,5,,\n",
       5,
       {1000, EventKind::Underrun, {5, 0, 0}}},
      {"stop",
       [](TraceWriter& w) { w.Stop(kAt); },
       "1000,stop,,,\n",
       6,
       {1000, EventKind::Stop, {0, 0, 0}}},
  };
  return rows;
}

// What a store shows of what it took in.
struct Shown {
  std::uint64_t events;
  std::uint64_t points;
  std::uint64_t underrunSlots;
  std::uint32_t periodUs;
  std::int64_t beginUs;
  std::int64_t endUs;
  bool hasOutput;
  scope::Codes lastCodes;
  std::vector<std::tuple<scope::MarkKind, std::int64_t, std::int64_t, std::array<std::uint32_t, 3>>>
      marks;

  bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& shown, std::ostream* out) {
  *out << shown.events << " events, " << shown.points << " points, " << shown.underrunSlots
       << " empty slots, a period of " << shown.periodUs << " us, from " << shown.beginUs << " to "
       << shown.endUs << " us, " << shown.marks.size() << " marks";
}

Shown ShownBy(const scope::TraceStore& store) {
  Shown shown{store.Events(),    store.PointsPlayed(), store.UnderrunSlots(),
              store.PeriodUs(),  store.BeginUs(),      store.EndUs(),
              store.HasOutput(), store.LastCodes(),    {}};
  for (const scope::Mark& mark : store.MarksIn(store.BeginUs(), store.EndUs() + 1)) {
    shown.marks.emplace_back(mark.kind, mark.tUs, mark.endUs, mark.fields);
  }
  return shown;
}

TEST(BoardEvents, EveryKindHasItsRowInTheKindsOrder) {
  ASSERT_EQ(Rows().size(), board_output::kEvents.size());
  for (std::size_t i = 0; i < Rows().size(); ++i) {
    EXPECT_EQ(Rows()[i].event.kind, board_output::kEvents[i].kind) << Rows()[i].name;
    EXPECT_EQ(board_output::kEvents[i].name, std::string_view(Rows()[i].name));
  }
}

// A run of empty slots longer than a field holds (2^32 - 1, over 49 days at 1 us a slot) reads as
// the longest it can tell, never as the few slots left over past a wrap.
TEST(BoardEvents, AnUnderrunTooLongForItsFieldReadsAsTheLongest) {
  struct Clamp {
    const char* name;
    std::uint64_t slots;
    std::string_view line;
  };
  const Clamp rows[] = {
      {"the longest a field holds", UINT32_MAX, "1000,underrun,4294967295,,\n"},
      {"one more", std::uint64_t{UINT32_MAX} + 1, "1000,underrun,4294967295,,\n"},
      {"far more", std::uint64_t{UINT32_MAX} * 3 + 7, "1000,underrun,4294967295,,\n"},
  };
  for (const Clamp& row : rows) {
    SCOPED_TRACE(row.name);
    std::ostringstream text;
    TraceWriter writer(&text);
    writer.Underrun(kAt, row.slots);
    EXPECT_EQ(text.str(), row.line);
  }
}

TEST(BoardEvents, EveryKindReachesTheScopeAsItselfThroughTheTraceAndTheRing) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    scope::TraceStore expected;
    ASSERT_TRUE(expected.Add(row.event));

    // The trace: the line as written, parsed back, and read into a store.
    const test_support::TemporaryFolder folder("board-events");
    std::string problem;
    const auto publication = live::Publication::Make(folder.Path(), 64, 0, problem);
    ASSERT_NE(publication, nullptr) << problem;
    std::ostringstream text;
    TraceWriter writer(&text, &publication->Writer());
    row.write(writer);
    EXPECT_EQ(text.str(), row.line);
    EXPECT_EQ(board_output::ParseTraceLine(text.str().substr(0, text.str().size() - 1)), row.event);
    scope::TraceStore fromText;
    scope::TraceReader reader(fromText);
    reader.Feed(text.str());
    EXPECT_EQ(reader.BadLines(), 0u);
    EXPECT_EQ(ShownBy(fromText), ShownBy(expected));

    // The ring: the kind's number in the shared memory, and what the scope reads of it.
    const auto boards = live::RunningBoards(folder.Path());
    ASSERT_EQ(boards.size(), 1u);
    const auto subscription = live::Subscription::Open(boards[0]);
    ASSERT_NE(subscription, nullptr);
    const auto& header = subscription->Reader().Header();
    const auto* slot = reinterpret_cast<const live::RingSlot*>(
        reinterpret_cast<const std::byte*>(&header) + live::kHeaderBytes);
    EXPECT_EQ(slot->cKind.load() >> 32, row.ringNumber);
    scope::TraceStore fromRing;
    scope::LiveBoards live(folder.Path());
    EXPECT_EQ(live.Poll(fromRing).events, 1u);
    EXPECT_EQ(ShownBy(fromRing), ShownBy(expected));
  }
}

}  // namespace
