// Trace lines through the parser and the reader: good lines of every event, malformed ones,
// lines cut anywhere between chunks, a truncated last line, and binary data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pulse_trace.h"
#include "trace_line.h"
#include "trace_reader.h"

namespace {

using board_output::EventKind;
using board_output::ParseTraceLine;
using test_support::PulseTrainTrace;

// Checks trace reading at two levels. A table of single lines goes straight through
// ParseTraceLine, which gives an event or nothing; then a TraceReader is fed text in pieces and
// passes what it understands to the TraceStore it was built on. The reader tests look at both
// ends: the store for points, events and end time, the reader for its counts of lines and bad
// lines.
struct LineCase {
  const char* name;
  const char* line;
  // Where this is false, the members after it are only fillers and are not compared.
  bool good;
  EventKind kind;
  std::int64_t tUs;
  // Fields the event leaves empty are expected as 0, so a stop line gives {0, 0, 0}.
  std::array<std::uint32_t, 3> fields;
};

TEST(ScopeTraceLine, ParsesEveryEventAndRefusesAnythingElse) {
  // A line has five comma-separated fields even where the last ones are empty: "32500,stop,,," has
  // four commas. Limits are tested from both sides, such as a period of 60000000 accepted and
  // 60000001 refused.
  const std::vector<LineCase> cases{
      {"point", "713067,point,49151,0,65535", true, EventKind::Point, 713067, {49151, 0, 65535}},
      {"direct", "2349494,direct,0,0,0", true, EventKind::Direct, 2349494, {0, 0, 0}},
      {"start", "697822,start,2500,25,", true, EventKind::Start, 697822, {2500, 25, 0}},
      {"range", "697801,range,1,,", true, EventKind::Range, 697801, {1, 0, 0}},
      {"topup", "15000,topup,0,,", true, EventKind::Topup, 15000, {0, 0, 0}},
      {"underrun", "20000,underrun,5,,", true, EventKind::Underrun, 20000, {5, 0, 0}},
      {"stop", "32500,stop,,,", true, EventKind::Stop, 32500, {0, 0, 0}},
      {"carriage return", "32500,stop,,,\r", true, EventKind::Stop, 32500, {0, 0, 0}},
      {"time zero", "0,point,1,2,3", true, EventKind::Point, 0, {1, 2, 3}},
      {"empty", "", false, {}, 0, {}},
      {"code above 65535", "1,point,65536,0,0", false, {}, 0, {}},
      {"negative code", "1,point,-1,0,0", false, {}, 0, {}},
      {"plus sign", "1,point,+1,0,0", false, {}, 0, {}},
      {"blank in a field", "1,point, 1,0,0", false, {}, 0, {}},
      {"missing code", "1,point,1,2,", false, {}, 0, {}},
      {"four fields", "1,point,1,2", false, {}, 0, {}},
      {"six fields", "1,point,1,2,3,", false, {}, 0, {}},
      {"unknown event", "1,pont,1,2,3", false, {}, 0, {}},
      {"negative time", "-1,stop,,,", false, {}, 0, {}},
      {"time not a number", "1e3,stop,,,", false, {}, 0, {}},
      {"stop with a field", "1,stop,0,,", false, {}, 0, {}},
      {"underrun of no slots", "1,underrun,0,,", false, {}, 0, {}},
      {"start with period 0", "1,start,0,25,", false, {}, 0, {}},
      {"a minute's period", "1,start,60000000,9,", true, EventKind::Start, 1, {60000000, 9, 0}},
      {"a longer period", "1,start,60000001,9,", false, {}, 0, {}},
      {"the deepest queue", "1,start,9,1000000,", true, EventKind::Start, 1, {9, 1000000, 0}},
      {"a queue deeper still", "1,start,9,1000001,", false, {}, 0, {}},
      {"range above 3", "1,range,4,,", false, {}, 0, {}},
      {"time past the limit", "99999999999999999999,stop,,,", false, {}, 0, {}},
      {"header", "t_us,event,a,b,c", false, {}, 0, {}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto event = ParseTraceLine(c.line);
    // Must end the test on a mismatch, since the checks below dereference the event.
    ASSERT_EQ(event.has_value(), c.good);
    if (c.good) {
      EXPECT_EQ(event->kind, c.kind);
      EXPECT_EQ(event->tUs, c.tUs);
      EXPECT_EQ(event->fields, c.fields);
    }
  }
}

TEST(ScopeTraceReader, GivesTheSameResultHoweverTheBytesAreCut) {
  const std::string text = PulseTrainTrace(40) + "nonsense\n" + "1000000,stop,,,\n";
  // One byte at a time cuts at every possible place, 7 cuts at shifting places within lines, and
  // 4096 passes many lines in one call.
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
    SCOPED_TRACE(chunk);
    scope::TraceStore store;
    scope::TraceReader reader(store);
    for (std::size_t at = 0; at < text.size(); at += chunk) {
      // substr shortens the last chunk to what is left of the text.
      reader.Feed(std::string_view(text).substr(at, chunk));
    }
    EXPECT_EQ(store.PointsPlayed(), 40u);
    EXPECT_EQ(reader.BadLines(), 1u);
    EXPECT_EQ(reader.FirstBadLine(), 49u);  // a start, 40 points, 7 top-ups, then the nonsense
    // The time of the stop line after the nonsense, so a bad line does not end the reading.
    EXPECT_EQ(store.EndUs(), 1'000'000);
  }
}

TEST(ScopeTraceReader, HoldsATruncatedLastLineUntilItEndsOrTheInputDoes) {
  scope::TraceStore store;
  scope::TraceReader reader(store);
  // The cut falls inside the last code. What is there already reads as a complete point with code
  // 4, so only the missing newline tells the reader to wait for 49151.
  reader.Feed("1000,start,2500,25,\n16000,point,49151,49151,4");
  EXPECT_EQ(store.PointsPlayed(), 0u);  // still being written
  reader.Feed("9151\n18500,poi");
  EXPECT_EQ(store.PointsPlayed(), 1u);
  EXPECT_EQ(reader.BadLines(), 0u);
  reader.Finish();  // the file ended there: a cut line is not a trace line
  EXPECT_EQ(reader.BadLines(), 1u);
  // The start, the point and the cut line: bad lines count here too.
  EXPECT_EQ(reader.Lines(), 3u);
}

TEST(ScopeTraceReader, CountsBinaryDataWithoutKeepingIt) {
  scope::TraceStore store;
  scope::TraceReader reader(store);
  std::string binary;
  for (int i = 0; i < 1 << 20; ++i) {
    const auto byte = static_cast<char>((i * 131) % 251 + 1);
    // The formula runs through the values 1 to 251, newline (10) among them; replacing it keeps
    // the whole mebibyte one line.
    binary += byte == '\n' ? '\0' : byte;
  }
  reader.Feed(binary);
  // The leading newline ends the binary line, so the stop after it is read on its own.
  reader.Feed("\n2000,stop,,,\n");
  EXPECT_EQ(reader.BadLines(), 1u);  // one endless line
  EXPECT_EQ(store.Events(), 1u);
  EXPECT_EQ(store.EndUs(), 2000);

  // Resetting the reader also empties the store it feeds.
  reader.Reset();
  EXPECT_EQ(reader.Lines(), 0u);
  EXPECT_EQ(store.Events(), 0u);
}

}  // namespace
