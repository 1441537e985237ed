// The brellix-scope window: the plot, the scope's controls in a tool bar (each with a shortcut
// and a tooltip), and the status line. It follows one trace file with a polling timer, sped up
// by a file-system watcher, and redraws at most 60 times a second when something changed. Or it
// shows a running simulated board live, the newest unless another is picked.
#pragma once

#include <QFileSystemWatcher>
#include <QFontMetrics>
#include <QKeySequence>
#include <QMainWindow>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <functional>

#include "scope_canvas.h"
#include "scope_source.h"
#include "sweep_control.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSpinBox;
class QToolBar;

namespace scope {

// The key that opens the Board menu, which the program's help names too.
QKeySequence BoardMenuKey();

// The status line "<figures> · <state>" within `width` pixels: whole where it fits; else the
// figures cut short with an ellipsis, so that the state (what is shown, and a notice such as how
// to pick another board) stays whole; else, where not even the state fits, the state alone cut at
// its start, since its end holds the notice (or the name of the file followed).
QString ElidedStatus(const QFontMetrics& metrics, const QString& figures, const QString& state,
                     int width);

// Where the window first opens on a screen whose free area (less panels and task bars) is
// `available`: at `wanted` where that fits with room to spare for the frame that the system adds
// (a ninth of the area, as Qt itself leaves for a frame it cannot know yet), else as large as
// that allows, never under `least`; centred on the area, its top left never outside it.
QRect FirstGeometry(const QSize& wanted, const QSize& least, const QRect& available);

class ScopeWindow : public QMainWindow {
 public:
  explicit ScopeWindow(QWidget* parent = nullptr);

  // Starts following `path`, from its start; a file that does not exist yet is waited for.
  void OpenTrace(const QString& path);
  // Shows the simulated boards running now: `board`, or the newest when it is null.
  void FollowBoards(const live::BoardEntry* board = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The tool bar, group by group, and the keys that have no button.
  void BuildControls();
  void AddInputControls(QToolBar* bar);
  void AddSweepControls(QToolBar* bar);
  void AddTriggerControls(QToolBar* bar);
  void AddScrollControls(QToolBar* bar);
  void FillBoardsMenu();
  void ChooseTrace();
  // The status line, the trace's figures then the source's state, shortened as ElidedStatus
  // says where the window is too narrow for it, whole in its tool tip.
  void ShowStatus(const QString& figures, const QString& state);
  void ElideStatus();
  void Poll();
  void Frame();
  // `action` carries out `change` on the sweep, which the controls and the picture then show.
  void RouteToSweep(QAction* action, std::function<void(SweepControl&)> change);
  void SweepChanged();
  void ChangeTrigger(const std::function<void(Trigger&)>& change);
  void Watch(const TraceFollower& trace);
  void Unwatch();

  TraceStore store_;
  TraceReader reader_{store_};
  ScopeSource source_{reader_, store_};
  QTimer pollTimer_;
  QTimer frameTimer_;
  QFileSystemWatcher watcher_;
  SweepControl sweep_{store_};
  // The keys the source's words name, as the controls bind them.
  KeyNames keyNames_;
  // Something new to draw at the next frame: the picture, the status line or both.
  bool redrawDue_ = true;

  ScopeCanvas* canvas_ = nullptr;
  QAction* runAction_ = nullptr;
  QAction* triggerAction_ = nullptr;
  QAction* stackedAction_ = nullptr;
  QComboBox* timePerDivBox_ = nullptr;
  QComboBox* channelBox_ = nullptr;
  QSpinBox* levelBox_ = nullptr;
  QLabel* statusLabel_ = nullptr;
  QString statusFigures_;
  QString statusState_;
  QLabel* noticeLabel_ = nullptr;  // over the plot while no board is there to show
  QMenu* boardsMenu_ = nullptr;
};

}  // namespace scope
