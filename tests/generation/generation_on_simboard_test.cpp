// Pulse generation driven against the simulated board on a fake clock: what the board plays is
// what a real board would carry on its outputs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "continuous_generation.h"
#include "fake_clock.h"
#include "fake_window.h"
#include "simulated_board.h"
#include "simulated_device_library.h"

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

// The codes of one 16-step repeat of the pulse train, from step 0.
constexpr std::array<std::uint16_t, 16> kRepeat = {32768, 49151, 32768, 51551, 32768, 57343,
                                                   32768, 63136, 32768, 65535, 32768, 63136,
                                                   32768, 57343, 32768, 51551};

// One comma-separated line of the board's trace; a column that the line lacks stays an empty
// string.
struct TraceLine {
  long long timeUs = 0;
  std::string event;
  std::array<std::string, 3> fields;
};

// Splits the text into lines, then each line at its commas: time, event, then up to three fields.
// Columns after the fifth are dropped. The time must be a number, since std::stoll throws on
// anything else, so a heading line would fail the test.
std::vector<TraceLine> ParseTrace(const std::string& text) {
  std::vector<TraceLine> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string time;
    TraceLine parsed;
    std::getline(fields, time, ',');
    parsed.timeUs = std::stoll(time);
    std::getline(fields, parsed.event, ',');
    for (std::string& field : parsed.fields) {
      std::getline(fields, field, ',');
    }
    lines.push_back(parsed);
  }
  return lines;
}

TEST(GenerationOnSimulatedBoardTest, PlaysThePulseTrainOnAllThreeChannelsWithoutUnderrun) {
  test_support::FakeClock clock;
  std::ostringstream trace;
  simboard::SimulatedBoard board(
      clock.Reader(), [] { return true; }, {}, &trace);
  test_support::SimulatedDeviceLibrary devices(board);
  test_support::FakeWindow window(devices);

  window.goCheck.Toggle();
  ASSERT_TRUE(board.Running());
  ASSERT_TRUE(window.genTime.Enabled());
  constexpr auto kRun = 3s;
  // Time moves only here: 200 ticks of 15 ms, the last at exactly 3 s.
  while (clock.now < kRun) {
    clock.Advance(kGenInterval);
    window.generation.GenTimeTimer();
  }
  EXPECT_EQ(board.Underruns(), 0U);

  std::vector<TraceLine> points;
  for (const TraceLine& line : ParseTrace(trace.str())) {
    EXPECT_NE(line.event, "underrun");
    if (line.event == "point") {
      points.push_back(line);
    }
  }
  // Slots fall every 2.5 ms from the first point, queued on the first tick.
  constexpr auto kFirstPoint = kGenInterval;
  // Both ends count, hence the 1 added: (3000 - 15) / 2.5 = 1194 intervals, so 1195 points, the
  // last one at 3 s itself.
  const auto expectedCount = static_cast<std::size_t>((kRun - kFirstPoint) / 2500us + 1);
  ASSERT_EQ(points.size(), expectedCount);
  EXPECT_EQ(board.PointsPlayed(), expectedCount);
  for (std::size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE(i);
    // The train begins at step 1 of the repeat, not step 0, so point 0 carries kRepeat[1] and
    // point 15 wraps round to kRepeat[0].
    const std::string code = std::to_string(kRepeat[(i + 1) % kRepeat.size()]);
    EXPECT_EQ(points[i].timeUs, 15000 + 2500 * static_cast<long long>(i));
    EXPECT_THAT(points[i].fields, ElementsAre(code, code, code));
  }
  // Stops the test before points[4] could be read out of range. The literal codes below pin the
  // starting step without going through the index formula above.
  ASSERT_GE(points.size(), 5U);
  EXPECT_EQ(points[0].fields[0], "49151");
  EXPECT_EQ(points[4].fields[0], "57343");

  // The second toggle stops the output, which must leave all four outputs at 0, not at the 32768
  // baseline.
  window.goCheck.Toggle();
  EXPECT_FALSE(board.Running());
  EXPECT_FALSE(window.genTime.Enabled());
  EXPECT_THAT(board.Outputs(), ElementsAre(0, 0, 0, 0));
  EXPECT_TRUE(window.logMemo.lines.empty());
}

}  // namespace
