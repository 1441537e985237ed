// What the scope window shows: nothing yet, one trace file followed as it grows, or the simulated
// boards running now, live. It is one of them at a time, and says which: the window asks it what
// to poll, watch and name, rather than guess from what happens to be open.
#pragma once

#include <QString>
#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "live_boards.h"
#include "trace_follower.h"
#include "trace_reader.h"

namespace scope {

class ScopeSource {
 public:
  // Reads into `reader`'s store: a file through `reader`, a live board straight into `store`.
  ScopeSource(TraceReader& reader, TraceStore& store);

  // Follows the trace file at `path` from its start; one that does not exist yet is waited for.
  void OpenTrace(const QString& path);
  // Shows the simulated boards running now: `board`, or the newest when it is null. Coming from
  // elsewhere (or from a board folder that could not be had) it looks for the folder afresh.
  void FollowBoards(const live::BoardEntry* board);

  struct Progress {
    bool changed = false;   // the picture or the state has something new to show
    bool switched = false;  // another board is shown, from its start
    // When to poll again; never while nothing is open.
    std::optional<std::chrono::milliseconds> pollAgainIn;
  };
  // Reads what is new, as the input's own follower or ring says.
  Progress Poll();

  // The window's caption.
  QString Caption() const;
  // What the input is doing, for the end of the status line; `sweepState` is what the sweep
  // does ("running", "stopped"), said of a trace file being read. `keys` names the keys to press.
  QString State(const std::string& sweepState, const KeyNames& keys) const;
  // The words over the picture while there is no board to show; empty otherwise.
  QString Notice(const KeyNames& keys) const;

  // The trace file followed, or null when it is not a file.
  const TraceFollower* Trace() const;
  // The boards running (as of the last poll when live, else looked for now) and the one shown.
  std::vector<live::BoardEntry> RunningBoards() const;
  const live::BoardEntry* ShownBoard() const;

 private:
  TraceReader& reader_;
  TraceStore& store_;
  std::variant<std::monostate, TraceFollower, LiveBoards> input_;
};

}  // namespace scope
