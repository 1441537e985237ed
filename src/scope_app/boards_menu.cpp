/*
 * Turns the state of the live input into the window's caption, its status line and the menu for
 * choosing a board. The texts are built afresh from what LiveBoards reports at the call, so
 * nothing is kept here between calls. Filling the menu leaves a handler on each board's item,
 * which reports the choice through `pick` and changes nothing itself.
 */
#include "boards_menu.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QMenu>

namespace scope {
namespace {

QString Tr(const char* text) {
  return QCoreApplication::translate("BoardsMenu", text);
}

}  // namespace

QString BoardName(const live::BoardEntry& board) {
  const QDateTime started = QDateTime::fromMSecsSinceEpoch(board.startedUnixUs / 1000);
  return Tr("%1, pid %2, started %3")
      .arg(QString::fromStdString(board.program))
      .arg(board.pid)
      .arg(started.toString(QStringLiteral("HH:mm:ss")));
}

QString LiveCaption(const LiveBoards& boards) {
  const live::BoardEntry* shown = boards.Shown();
  if (shown == nullptr) {
    return Tr("Brellix Scope — no board");
  }
  return Tr("Brellix Scope — %1, pid %2%3")
      .arg(QString::fromStdString(shown->program))
      .arg(shown->pid)
      .arg(boards.ShownEnded() ? Tr(" (ended)") : QString());
}

QString LiveState(const LiveBoards* boards, const QString& problem) {
  if (boards == nullptr) {
    return Tr("cannot look for a running board: %1. Open a trace file (Ctrl+O).").arg(problem);
  }
  const live::BoardEntry* shown = boards->Shown();
  if (shown == nullptr) {
    return Tr("No simulated board is running. Start Brellix Test, or open a trace file (Ctrl+O).");
  }
  QString state = boards->ShownEnded()
                      ? Tr("ended: %1 (its last output kept)").arg(BoardName(*shown))
                      : Tr("live: %1").arg(BoardName(*shown));
  if (boards->Lost() > 0) {
    // The count and the reason are appended, so this reads on from either the live or the ended
    // text.
    state +=
        Tr(", %1 events lost (the scope fell behind), shown from after them").arg(boards->Lost());
  }
  // The shown board counts among those running only until it ends: with 3 running, a live one
  // leaves 2 others, an ended one 3. The signed type lets an empty list give -1, not a huge count.
  const auto others =
      static_cast<qsizetype>(boards->Running().size()) - (boards->ShownEnded() ? 0 : 1);
  if (others > 0) {
    state += others == 1 ? Tr(" · 1 other board running (B to pick)")
                         : Tr(" · %1 other boards running (B to pick)").arg(others);
  }
  return state;
}

void FillBoardsMenu(QMenu* menu, const std::vector<live::BoardEntry>& running,
                    const live::BoardEntry* shown,
                    const std::function<void(const live::BoardEntry*)>& pick) {
  // Clearing deletes the actions the menu owns, and their handlers with them, so refilling never
  // doubles an item.
  menu->clear();
  QAction* newest = menu->addAction(Tr("Follow the newest board"));
  QObject::connect(newest, &QAction::triggered, menu, [pick] { pick(nullptr); });
  menu->addSeparator();
  if (running.empty()) {
    menu->addAction(Tr("No simulated board is running"))->setEnabled(false);
  }
  for (const live::BoardEntry& board : running) {
    QAction* item = menu->addAction(BoardName(board));
    item->setCheckable(true);
    item->setChecked(shown != nullptr && live::SameBoard(board, *shown));
    // The handler holds its own copy of the entry, since `running` may be gone by the click. The
    // pointer handed to `pick` is to that copy and lasts no longer than the action.
    QObject::connect(item, &QAction::triggered, menu, [pick, board] { pick(&board); });
  }
}

}  // namespace scope
