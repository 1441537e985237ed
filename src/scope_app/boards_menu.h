// The words and the menu of the scope's live input: which simulated board it shows, which others
// run, and what to do when none does.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "live_boards.h"

class QMenu;

namespace scope {

// "brellix-test, pid 1234, started 06:50:12" (the start in local time).
QString BoardName(const live::BoardEntry& board);
// The window's caption while it shows the live input.
QString LiveCaption(const LiveBoards& boards);
// The live input's state, for the status line; `problem` says why there is no folder to look in.
QString LiveState(const LiveBoards* boards, const QString& problem);
// Fills `menu` with the boards running now, newest first (the one shown checked), and a way back to
// following the newest; `pick` gets the board picked, or null for the newest.
void FillBoardsMenu(QMenu* menu, const std::vector<live::BoardEntry>& running,
                    const live::BoardEntry* shown,
                    const std::function<void(const live::BoardEntry*)>& pick);

}  // namespace scope
