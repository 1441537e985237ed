// The time axis: a step a person reads for any span, the divisions labelled from the trigger or
// the left edge (or the trace's start, zoomed out past it) in one unit, and the marks' layout:
// close marks drawn as one, labels kept inside the plot.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "mark_layout.h"
#include "status_line.h"
#include "time_axis.h"

namespace {

// Times are counted in microseconds throughout, so 5 * kMs is 5'000. The 64-bit type matters for
// the longest case: three days are 259'200'000'000 µs, far past what 32 bits hold.
constexpr std::int64_t kMs = 1'000;
constexpr std::int64_t kS = 1'000'000;
constexpr std::int64_t kMin = 60 * kS;

// A window given with two values, start and span, has no trigger; the four-value form adds the
// trigger flag and the trigger's time. firstTickUs is an absolute time, while the labels count
// from the origin, so the two agree only when the origin is 0.
struct AxisCase {
  const char* name;
  scope::SweepWindow window;
  std::int64_t traceBeginUs;
  std::int64_t firstTickUs;
  std::vector<std::string> labels;
};

TEST(ScopeTimeAxis, LabelsEachDivisionInOneUnitFromItsOrigin) {
  // In the 74 minute case the span is 4'529 s, a tenth of it 452.9 s, and the step goes up to 600
  // s. Ticks then fall at 0 to 70 min, eight labels, since 80 min lies past the window's end.
  const std::vector<AxisCase> cases{
      {"100 µs/div from the left edge",
       {0, 1 * kMs},
       0,
       0,
       {"0", "100 µs", "200 µs", "300 µs", "400 µs", "500 µs", "600 µs", "700 µs", "800 µs",
        "900 µs", "1000 µs"}},
      {"100 µs/div from a trigger a division in",
       {10 * kMs, 1 * kMs, true, 10 * kMs + 100},
       0,
       10 * kMs,
       {"−100 µs", "0", "100 µs", "200 µs", "300 µs", "400 µs", "500 µs", "600 µs", "700 µs",
        "800 µs", "900 µs"}},
      {"500 µs/div in ms with the step's one decimal",
       {7 * kS, 5 * kMs},
       0,
       7 * kS,
       {"0", "0.5 ms", "1.0 ms", "1.5 ms", "2.0 ms", "2.5 ms", "3.0 ms", "3.5 ms", "4.0 ms",
        "4.5 ms", "5.0 ms"}},
      {"5 ms/div",
       {3 * kS, 50 * kMs},
       0,
       3 * kS,
       {"0", "5 ms", "10 ms", "15 ms", "20 ms", "25 ms", "30 ms", "35 ms", "40 ms", "45 ms",
        "50 ms"}},
      {"1 s/div triggered",
       {100 * kS, 10 * kS, true, 101 * kS},
       0,
       100 * kS,
       {"−1 s", "0", "1 s", "2 s", "3 s", "4 s", "5 s", "6 s", "7 s", "8 s", "9 s"}},
      {"20 s/div past a minute in minutes and seconds",
       {0, 200 * kS},
       0,
       0,
       {"0", "20 s", "40 s", "1 min", "1 min 20 s", "1 min 40 s", "2 min", "2 min 20 s",
        "2 min 40 s", "3 min", "3 min 20 s"}},
      {"74 minutes whole, in tens of minutes",
       {500, 74 * kMin + 89 * kS},
       500,
       500,
       {"0", "10 min", "20 min", "30 min", "40 min", "50 min", "1 h", "1 h 10 min"}},
      {"zoomed out past the start: from the trace's start, none negative",
       {-20 * kMs, 100 * kMs},
       0,
       0,
       {"0", "10 ms", "20 ms", "30 ms", "40 ms", "50 ms", "60 ms", "70 ms", "80 ms"}},
      {"an odd span takes the next step up",
       {0, 7 * kMs},
       0,
       0,
       {"0", "1 ms", "2 ms", "3 ms", "4 ms", "5 ms", "6 ms", "7 ms"}},
      {"three days in half days",
       {0, 72 * 60 * kMin},
       0,
       0,
       {"0", "12 h", "24 h", "36 h", "48 h", "60 h", "72 h"}},
  };
  for (const AxisCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The origin is worked out first because the ticks are laid out from it: with the trigger at
    // 10'100 µs and the window starting at 10'000 µs, the first tick reads −100 µs.
    const std::int64_t origin = scope::AxisOriginUs(c.window, c.traceBeginUs);
    const scope::TimeAxis axis = scope::MakeTimeAxis(c.window, origin);
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < axis.ticks.size(); ++i) {
      labels.push_back(axis.ticks[i].label);
      // Checks position apart from text: tick i has to stand exactly i steps after the first, so a
      // correct label at a wrong time still fails.
      EXPECT_EQ(axis.ticks[i].tUs, c.firstTickUs + static_cast<std::int64_t>(i) * axis.stepUs);
      EXPECT_GE(axis.ticks[i].tUs, c.window.fromUs);
      // Both ends are inclusive. A 1 ms window at 100 µs a step therefore has eleven ticks, the
      // last on its right edge.
      EXPECT_LE(axis.ticks[i].tUs, c.window.fromUs + c.window.spanUs);
    }
    // Comparing whole lists also catches a missing tick, which the loop above would pass over
    // because it runs only over the ticks there are.
    EXPECT_EQ(labels, c.labels);
  }
}

// Parts that are zero are dropped, so two hours read "2 h" with no minutes, and decimals go only
// as far as needed: 2'500 µs is "2.5 ms", 1'250'000 µs is "1.25 s".
TEST(ScopeTimeAxis, DurationsReadAsAPersonSaysThem) {
  const std::vector<std::pair<std::int64_t, std::string>> cases{
      {250, "250 µs"},          {2'500, "2.5 ms"},         {1'250'000, "1.25 s"},
      {200 * kS, "3 min 20 s"}, {74 * kMin, "1 h 14 min"}, {74 * kMin + 12 * kS, "1 h 14 min 12 s"},
      {2 * 60 * kMin, "2 h"},
  };
  for (const auto& [us, text] : cases) {
    EXPECT_EQ(scope::FormatDuration(us), text);
  }
}

// The three fields count up from the one given, so 7 yields 7,8,9 and a label shows which of them
// it printed. The first two members stay zero, leaving marks to differ only in kind and fields.
scope::Mark MarkOf(scope::MarkKind kind, std::uint32_t field = 0) {
  return {0, 0, kind, {field, field + 1, field + 2}};
}

TEST(ScopeMarkLayout, MarksCloserThanAFewPixelsAreOneWithWhatTheyHoldCounted) {
  // Distance counts from a group's first mark, not from its neighbour: 15.9 is 5.9 from 10 and
  // joins it, while 16 is exactly 6 away and opens a new group although 15.9 is right beside it.
  // This keeps a long run of close marks from chaining into one.
  const std::vector<double> columns{10, 12, 15.9, 16, 40};
  const std::vector<scope::MarkGroup> groups = scope::GroupMarks(columns, 6);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].first, 0u);
  EXPECT_EQ(groups[0].count, 3u);
  EXPECT_EQ(groups[1].first, 3u);
  EXPECT_EQ(groups[2].first, 4u);
  EXPECT_EQ(groups[2].count, 1u);

  using scope::MarkKind;
  const std::vector<scope::Mark> lone{MarkOf(MarkKind::Direct, 7)};
  EXPECT_EQ(scope::GroupLabel(lone), "direct 7,8,9");
  // Three kinds in a group give names alone; the first two of the same marks still leave room for
  // the direct mark's fields.
  const std::vector<scope::Mark> end{MarkOf(MarkKind::Stop), MarkOf(MarkKind::Direct),
                                     MarkOf(MarkKind::Start)};
  EXPECT_EQ(scope::GroupLabel(end), "stop, direct, start");
  EXPECT_EQ(scope::GroupLabel(std::span(end).first(2)), "stop, direct 0,1,2");
  // A repeated kind is counted where it first appears, even with another kind in between, and its
  // differing fields are not printed.
  const std::vector<scope::Mark> starved{MarkOf(MarkKind::Underrun, 1), MarkOf(MarkKind::Stop),
                                         MarkOf(MarkKind::Underrun, 3),
                                         MarkOf(MarkKind::Underrun, 2)};
  EXPECT_EQ(scope::GroupLabel(starved), "underrun ×3, stop");
  const std::vector<scope::Mark> twoRuns{MarkOf(MarkKind::Stop), MarkOf(MarkKind::NewRun),
                                         MarkOf(MarkKind::Direct), MarkOf(MarkKind::Start),
                                         MarkOf(MarkKind::Stop)};
  EXPECT_EQ(scope::GroupLabel(twoRuns), "stop ×2, new run, direct, start");
  // A range mark prints just the first of its three fields, and the new run beside it prints none.
  const std::vector<scope::Mark> range{MarkOf(MarkKind::NewRun), MarkOf(MarkKind::Range, 1)};
  EXPECT_EQ(scope::GroupLabel(range), "new run, range 1");
}

TEST(ScopeMarkLayout, LabelsStayInsideThePlotAndClearOfOneAnother) {
  constexpr int kLeft = 100;
  constexpr int kRight = 1100;  // the first column past the plot
  // An expected slot holds the label's left column and its row, where row -1 means the label is
  // not drawn.
  struct Case {
    const char* name;
    std::vector<int> columns;
    std::vector<int> widths;
    std::vector<scope::LabelSlot> expected;
  };
  // A label starts 2 columns right of its line: 500 gives 502. At 1090 it would end at 1132, past
  // 1100, so it flips to the left: 1090 - 2 - 40 = 1048. In the crowded case 202 to 252 fills row
  // 0, 212 goes to row 1, 222 meets both, and 302 finds row 0 free again.
  const std::vector<Case> cases{
      {"right of its line", {500}, {40}, {{502, 0}}},
      {"at the right edge, moved in to the left of its line", {1090}, {40}, {{1048, 0}}},
      {"on the right edge itself", {1099}, {40}, {{1057, 0}}},
      {"wider than the plot, from its left edge", {300}, {1200}, {{100, 0}}},
      {"a second close one on the next row, a third left out",
       {200, 210, 220, 300},
       {50, 50, 50, 50},
       {{202, 0}, {212, 1}, {222, -1}, {302, 0}}},
      {"a stop moved in at the end takes the row that is free",
       {1000, 1095},
       {60, 60},
       {{1002, 0}, {1033, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<scope::LabelSlot> places =
        scope::PlaceLabels(c.columns, c.widths, kLeft, kRight, 2, 6);
    // Stops the test here on a wrong count, since the loop below indexes both lists together.
    ASSERT_EQ(places.size(), c.expected.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
      EXPECT_EQ(places[i].x, c.expected[i].x) << i;
      EXPECT_EQ(places[i].row, c.expected[i].row) << i;
      // Holds for a label left out as well, as it keeps the column it would have had.
      EXPECT_GE(places[i].x, kLeft);
      // A label wider than the plot cannot end inside it, so only its left edge is checked. For
      // the others, ending at kRight itself is allowed because that column is already outside the
      // plot.
      if (c.widths[i] <= kRight - kLeft) {
        EXPECT_LE(places[i].x + c.widths[i], kRight) << i;
      }
    }
  }
}

}  // namespace
