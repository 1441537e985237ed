/*
 * Hands made-up sets of variables to ReadSettings through a lookup function and checks the
 * Settings that come back. The process's own environment is not touched, so the tests need no
 * clean-up and may run in any order. They go from nothing set, through well-formed values, to
 * malformed ones, which must leave the defaults in place and add one entry to the problems.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "settings.h"

namespace {

using simboard::Faults;
using simboard::ReadSettings;
using simboard::Settings;

using Environment = std::map<std::string, std::string>;

// The lookup holds the map by reference, and a map written in the call, as in Read({...}), is gone
// once that statement ends, so the lookup is good only during the call.
Settings Read(const Environment& environment) {
  return ReadSettings([&environment](const char* name) -> std::optional<std::string> {
    const auto found = environment.find(name);
    // A name left out of the map reads as unset, while one mapped to "" is handed on as an empty
    // value; the table of well-formed values has rows for the latter.
    if (found == environment.end()) {
      return std::nullopt;
    }
    return found->second;
  });
}

// A call of 0 stands for a value without "@<n>": "7" gives (7, 0) and "7@1" gives (7, 1). The two
// can't be confused, since "7@0" is refused as malformed.
Faults QueueFault(std::uint32_t code, std::uint32_t call) {
  Faults faults;
  faults.queue = code;
  faults.queueCall = call;
  return faults;
}

TEST(SimboardSettingsTest, NothingSetMeansAnAttachedBoardThatNeverFails) {
  const Settings settings = Read({});
  EXPECT_FALSE(settings.absent);
  EXPECT_EQ(settings.faults, Faults{});
  EXPECT_EQ(settings.tracePath, "");
  EXPECT_TRUE(settings.problems.empty());
}

TEST(SimboardSettingsTest, ReadsEveryWellFormedValue) {
  const Settings settings = Read({{"SIMBOARD_ABSENT", "1"},
                                  {"SIMBOARD_FAIL_START", "4294967295"},
                                  {"SIMBOARD_FAIL_STOP", "1"},
                                  {"SIMBOARD_FAIL_QUEUE", "21@3"},
                                  {"SIMBOARD_TRACE", "/tmp/a trace.csv"}});
  EXPECT_TRUE(settings.absent);
  // The largest number 32 bits hold must come through whole; 4294967296, one more, is among the
  // malformed values below.
  EXPECT_EQ(settings.faults.start, 4294967295U);
  EXPECT_EQ(settings.faults.stop, 1U);
  EXPECT_EQ(settings.faults.queue, 21U);
  EXPECT_EQ(settings.faults.queueCall, 3U);
  EXPECT_EQ(settings.tracePath, "/tmp/a trace.csv");
  EXPECT_TRUE(settings.problems.empty());
}

TEST(SimboardSettingsTest, EachValueReadsAsItsFormSays) {
  struct Case {
    const char* variable = nullptr;
    const char* value = nullptr;
    bool absent = false;
    Faults faults;
  };
  Faults start7;
  start7.start = 7;
  Faults stop7;
  stop7.stop = 7;
  // One variable is set per row, so comparing the whole Faults also shows that the other faults
  // stay unset. "007" reads as decimal 7, and an empty value counts as unset, without a problem.
  const Case cases[] = {
      {"SIMBOARD_ABSENT", "0", false, {}},
      {"SIMBOARD_ABSENT", "", false, {}},
      {"SIMBOARD_FAIL_START", "007", false, start7},
      {"SIMBOARD_FAIL_START", "", false, {}},
      {"SIMBOARD_FAIL_STOP", "7", false, stop7},
      {"SIMBOARD_FAIL_QUEUE", "7", false, QueueFault(7, 0)},
      {"SIMBOARD_FAIL_QUEUE", "7@1", false, QueueFault(7, 1)},
      {"SIMBOARD_FAIL_QUEUE", "1@4294967295", false, QueueFault(1, 4294967295U)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
    const Settings settings = Read({{c.variable, c.value}});
    EXPECT_EQ(settings.absent, c.absent);
    EXPECT_EQ(settings.faults, c.faults);
    EXPECT_TRUE(settings.problems.empty());
  }
}

TEST(SimboardSettingsTest, AMalformedValueIsReportedWithItsFormAndIgnored) {
  struct Case {
    const char* variable;
    const char* value;
    const char* form;
  };
  const Case cases[] = {
      {"SIMBOARD_ABSENT", "yes", "1 (no board attached) or 0"},
      {"SIMBOARD_ABSENT", "1 ", "1 (no board attached) or 0"},
      {"SIMBOARD_FAIL_START", "-1", "<code>"},
      {"SIMBOARD_FAIL_START", "4294967296", "<code>"},
      {"SIMBOARD_FAIL_START", "+5", "<code>"},
      {"SIMBOARD_FAIL_START", " 5", "<code>"},
      {"SIMBOARD_FAIL_START", "0x10", "<code>"},
      // A failure code of 0 is no failure: a queue answering 0 and taking nothing hangs its feeder.
      {"SIMBOARD_FAIL_START", "0", "<code>"},
      {"SIMBOARD_FAIL_STOP", "0", "<code>"},
      {"SIMBOARD_FAIL_STOP", "000", "<code>"},
      {"SIMBOARD_FAIL_QUEUE", "0", "<code>[@<n>]"},
      {"SIMBOARD_FAIL_QUEUE", "0@3", "<code>[@<n>]"},
      {"SIMBOARD_FAIL_STOP", "12abc", "<code>"},
      {"SIMBOARD_FAIL_QUEUE", "x", "<code>[@<n>]"},
      {"SIMBOARD_FAIL_QUEUE", "7@", "<code>[@<n>]"},
      {"SIMBOARD_FAIL_QUEUE", "@3", "<code>[@<n>]"},
      {"SIMBOARD_FAIL_QUEUE", "7@0", "<code>[@<n>]"},
      {"SIMBOARD_FAIL_QUEUE", "7@-1", "<code>[@<n>]"},
      {"SIMBOARD_FAIL_QUEUE", "7@3@4", "<code>[@<n>]"},
      {"SIMBOARD_FAIL_QUEUE", "7@4294967296", "<code>[@<n>]"},
      {"SIMBOARD_FAIL_QUEUE", "4294967296@1", "<code>[@<n>]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
    const Settings settings = Read({{c.variable, c.value}, {"SIMBOARD_TRACE", "t.csv"}});
    EXPECT_FALSE(settings.absent);
    // Nothing of a half-good value may remain: "7@0" must not leave the code 7 behind.
    EXPECT_EQ(settings.faults, Faults{});
    EXPECT_EQ(settings.tracePath, "t.csv");  // the other settings stand
    // Fatal, because front() below needs an element.
    ASSERT_EQ(settings.problems.size(), 1U);
    const std::string& problem = settings.problems.front();
    EXPECT_NE(problem.find(std::string(c.variable) + "=\"" + c.value + "\""), std::string::npos)
        << problem;
    EXPECT_NE(problem.find(c.form), std::string::npos) << problem;
  }
}

// Reading must go on past a bad value, so four bad variables give four problems.
TEST(SimboardSettingsTest, EveryMalformedVariableIsReportedOnce) {
  const Settings settings = Read({{"SIMBOARD_ABSENT", "2"},
                                  {"SIMBOARD_FAIL_START", "a"},
                                  {"SIMBOARD_FAIL_STOP", "b"},
                                  {"SIMBOARD_FAIL_QUEUE", "c"}});
  EXPECT_EQ(settings.problems.size(), 4U);
}

}  // namespace
