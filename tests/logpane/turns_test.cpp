// The log pane's turns with no widget, one rule of their order a test: a document that applies a
// turn's slices of an edit and writes down what happens, actions that write down their names, and
// the turns taken one by one.
#include "turns.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string>
#include <utility>
#include <vector>

namespace {

using logpane::EditJob;
using logpane::SlicedEdit;
using logpane::Turns;

constexpr qsizetype kSlice = Turns::kSliceUnits;

// Applies a turn's worth of an edit's text, as the pane does, and writes down each turn's slices
// and the edit's end.
class Document final : public Turns::Document {
 public:
  void ApplySlices(EditJob& job) override {
    qsizetype units = 0;
    while (units < kSlice && !job.edit.Done()) {
      const SlicedEdit::Slice slice = job.edit.Next(kSlice - units, text_);
      job.edit.Applied(slice, slice.position + static_cast<int>(slice.insert.size()));
      units += slice.units;
    }
    happened.push_back("slices of " + std::to_string(units));
  }
  [[nodiscard]] bool MoreToCome() const override { return moreToCome; }
  void Finish(EditJob /*job*/) override { happened.push_back("in"); }
  [[nodiscard]] qsizetype CursorLineUnits() const override { return cursorLine; }

  std::vector<std::string> happened;
  bool moreToCome = false;
  qsizetype cursorLine = 0;

 private:
  logpane::PieceText text_;
};

// An edit that puts `units` in.
EditJob Insertion(qsizetype units) {
  EditJob job;
  job.edit.Add(
      {.position = 0, .remove = 0, .insert = QString(units, u'x'), .pieces = logpane::PieceText()});
  return job;
}

class TurnsTest : public testing::Test {
 protected:
  // An action that writes down `name` when it is done.
  std::function<void()> Action(std::string name) {
    return [this, name = std::move(name)] { document.happened.push_back(name); };
  }

  // Takes the turns asked for, each written down, until none is.
  void TakeTurns() {
    for (int turn = 0; turns.TurnAsked() && turn < 100; ++turn) {
      document.happened.push_back("turn");
      turns.TakeTurn();
    }
  }

  using Happened = std::vector<std::string>;
  Document document;
  Turns turns{document};
};

TEST_F(TurnsTest, AnEditsFirstSlicesGoInAtOnceAndTheRestATurnsWorthATurn) {
  turns.Start(Insertion(2 * kSlice + 5));
  EXPECT_TRUE(turns.Pending());
  EXPECT_TRUE(turns.MustWait());
  TakeTurns();
  EXPECT_EQ(document.happened,
            (Happened{"slices of 16384", "turn", "slices of 16384", "turn", "slices of 5", "in"}));
  EXPECT_FALSE(turns.Pending());
  EXPECT_FALSE(turns.MustWait());
}

// What must go in the same step as the edit goes before what waited already.
TEST_F(TurnsTest, WhatComesWhileAnEditGoesInWaitsInOrderAndFollowsIt) {
  turns.Start(Insertion(kSlice + 1));
  turns.Defer(Action("a"));
  turns.Defer(Action("b"));
  turns.DeferFirst(Action("first"));
  EXPECT_EQ(document.happened, Happened{"slices of 16384"});
  TakeTurns();
  EXPECT_EQ(document.happened,
            (Happened{"slices of 16384", "turn", "slices of 1", "in", "turn", "first", "a", "b"}));
  EXPECT_FALSE(turns.Pending());
}

// Each replayed action costs kReplayUnits, and twice the line that then holds the cursor.
TEST_F(TurnsTest, ATurnReplaysWhatWaitedUpToASlicesWorth) {
  struct Case {
    const char* name;
    qsizetype cursorLine;
    std::vector<int> perTurn;
  };
  const std::vector<Case> cases = {
      {"on short lines, 16 a turn", 0, {16, 16, 8}},
      {"on a line of a quarter of a slice, 2 a turn", kSlice / 4, {2, 2, 2, 2, 2}},
      {"on a line longer than a slice, 1 a turn", kSlice + 1, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document local;
    local.cursorLine = c.cursorLine;
    Turns waiting(local);
    waiting.Start(Insertion(kSlice + 1));
    int actions = 0;
    for (const int count : c.perTurn) {
      actions += count;
    }
    int replayed = 0;
    for (int action = 0; action < actions; ++action) {
      waiting.Defer([&replayed] { ++replayed; });
    }
    // The edit's last slice.
    waiting.TakeTurn();
    std::vector<int> perTurn;
    while (waiting.TurnAsked()) {
      const int before = replayed;
      waiting.TakeTurn();
      perTurn.push_back(replayed - before);
    }
    EXPECT_EQ(perTurn, c.perTurn);
  }
}

// A replayed action sees nothing to wait for, and runs. One that starts an edit ends the turn once
// the edit's first slices went in, whether or not they were all of it; what is left waits for the
// edit.
TEST_F(TurnsTest, AnEditThatAReplayedActionStartsTakesItsTurnsBeforeWhatWaitsBehindIt) {
  turns.Start(Insertion(kSlice + 1));
  turns.Defer([this] { document.happened.emplace_back(turns.MustWait() ? "waits" : "runs"); });
  const auto starts = [this](qsizetype units) {
    return [this, units] {
      document.happened.push_back("starts " + std::to_string(units));
      turns.Start(Insertion(units));
    };
  };
  turns.Defer(starts(3));
  turns.Defer(Action("next turn"));
  turns.Defer(starts(kSlice + 2));
  turns.Defer(Action("after"));
  TakeTurns();
  EXPECT_EQ(document.happened,
            (Happened{"slices of 16384", "turn", "slices of 1", "in", "turn", "runs", "starts 3",
                      "slices of 3", "in", "turn", "next turn", "starts 16386", "slices of 16384",
                      "turn", "slices of 2", "in", "turn", "after"}));
}

// A paste from another program: its edit is in once what came is in and no more is to come.
TEST_F(TurnsTest, AnEditWhoseTextIsStillToComeEndsWhenNoMoreComes) {
  document.moreToCome = true;
  turns.Begin(EditJob());
  EXPECT_TRUE(turns.MustWait());
  EXPECT_FALSE(turns.TurnAsked());
  turns.Job()->edit.Add({.position = 0,
                         .remove = 0,
                         .insert = QString(kSlice + 3, u'x'),
                         .pieces = logpane::PieceText()});
  turns.Continue();
  turns.Continue();
  TakeTurns();
  EXPECT_EQ(document.happened, (Happened{"turn", "slices of 16384", "turn", "slices of 3"}));
  EXPECT_TRUE(turns.Pending());
  document.moreToCome = false;
  turns.Continue();
  TakeTurns();
  EXPECT_EQ(document.happened.back(), "in");
  EXPECT_FALSE(turns.Pending());
}

}  // namespace

// The turns' timer needs an application object.
int main(int argc, char* argv[]) {
  testing::InitGoogleTest(&argc, argv);
  QCoreApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
