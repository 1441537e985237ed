/*
 * Runs the scope window on two timers: Poll takes in new data and sets the next poll, and Frame
 * draws only when redrawDue_ is set. Keys, buttons and the canvas's pan and zoom change the sweep
 * control, after which SweepChanged brings the Run switch and the time box back in line with it
 * and asks for a redraw. Trigger controls go through ChangeTrigger instead. Taking up an input has
 * a fixed order: drop the old watches, replace the input, set the sweep running, then poll at
 * once.
 */
#include "scope_window.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

#include "status_line.h"

namespace scope {
namespace {

// About 60 looks a second at redrawDue_; changes that fall between two of them share one redraw.
constexpr auto kFrameInterval = std::chrono::milliseconds{16};
constexpr QSize kUsualSize{1100, 640};

// A key as the words on the screen name it.
QString KeyName(const QKeySequence& keys) {
  return keys.toString(QKeySequence::NativeText);
}

QString WithShortcut(const QString& tip, const QKeySequence& keys) {
  return QStringLiteral("%1 (%2)").arg(tip, KeyName(keys));
}

// `keys` must hold at least one key, as the tip names the first. With a null `bar` the action has
// no button and works by its keys alone, which is why it is also added to `owner`: a shortcut is
// live only while its action belongs to a widget.
QAction* AddAction(QWidget* owner, QToolBar* bar, const QString& text, const QString& tip,
                   const QList<QKeySequence>& keys) {
  auto* action = new QAction(text, owner);
  action->setShortcuts(keys);
  action->setShortcutContext(Qt::WindowShortcut);
  action->setToolTip(WithShortcut(tip, keys.front()));
  owner->addAction(action);
  if (bar != nullptr) {
    bar->addAction(action);
  }
  return action;
}

// A checkable action: the scope's switches.
QAction* AddSwitch(QWidget* owner, QToolBar* bar, const QString& text, const QString& tip,
                   const QList<QKeySequence>& keys, bool checked) {
  QAction* action = AddAction(owner, bar, text, tip, keys);
  action->setCheckable(true);
  // Set before the caller connects to toggled, so the starting state runs no slot while the
  // controls are still being built.
  action->setChecked(checked);
  return action;
}

}  // namespace

QKeySequence BoardMenuKey() {
  return QKeySequence(Qt::Key_B);
}

// Fits the wanted size into 8/9 of the screen's free area, but never below `least`. With 960 × 540
// free, room is 853 × 480, so a wanted 1100 × 640 becomes 853 × 480 unless `least` is larger.
QRect FirstGeometry(const QSize& wanted, const QSize& least, const QRect& available) {
  const QSize room = available.size() * 8 / 9;
  QRect geometry(QPoint(), wanted.boundedTo(room).expandedTo(least));
  geometry.moveCenter(available.center());
  // If `least` exceeds the screen, centring would put the left or top edge outside it; this keeps
  // the corner on the screen and lets the excess run off to the right and below.
  geometry.moveTopLeft(QPoint(std::max(geometry.left(), available.left()),
                              std::max(geometry.top(), available.top())));
  return geometry;
}

ScopeWindow::ScopeWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(tr("Brellix Scope"));
  canvas_ = new ScopeCanvas(store_, this);
  canvas_->onPan = [this](double share) {
    sweep_.Pan(share);
    SweepChanged();
  };
  canvas_->onZoom = [this](int steps, double anchor) {
    sweep_.Zoom(steps, anchor);
    SweepChanged();
  };
  setCentralWidget(canvas_);
  canvas_->setAccessibleName(tr("Picture of the output"));
  statusLabel_ = new QLabel(this);
  // Whatever its text, it leaves the window's least width alone.
  statusLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // The status text is cut to the label's width, so the filter has to see each resize to cut it
  // again.
  statusLabel_->installEventFilter(this);
  statusBar()->addWidget(statusLabel_, 1);
  noticeLabel_ = new QLabel(canvas_);
  noticeLabel_->setAlignment(Qt::AlignCenter);
  noticeLabel_->setWordWrap(true);
  noticeLabel_->setStyleSheet(QStringLiteral("color: #e0e0e0; font-size: 15pt;"));
  noticeLabel_->hide();
  (new QVBoxLayout(canvas_))->addWidget(noticeLabel_);
  // The controls come before the geometry, because the least size asked for there has to count the
  // toolbar.
  BuildControls();
  // Within the screen at any scale: 1100 × 640 at 2× is wider than many a laptop's screen.
  setGeometry(FirstGeometry(kUsualSize, minimumSizeHint(), screen()->availableGeometry()));

  pollTimer_.setTimerType(Qt::PreciseTimer);
  frameTimer_.setTimerType(Qt::PreciseTimer);
  connect(&pollTimer_, &QTimer::timeout, this, &ScopeWindow::Poll);
  connect(&frameTimer_, &QTimer::timeout, this, &ScopeWindow::Frame);
  // The watches only bring a poll forward; the timer goes on polling whether or not they report
  // anything.
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &ScopeWindow::Poll);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &ScopeWindow::Poll);
  // Only the frame timer starts here. The poll timer is started by Poll, once an input asks to be
  // polled again.
  frameTimer_.start(kFrameInterval);
  canvas_->setFocus();
}

void ScopeWindow::BuildControls() {
  QToolBar* bar = addToolBar(tr("Scope"));
  bar->setMovable(false);
  AddInputControls(bar);
  bar->addSeparator();
  AddSweepControls(bar);
  bar->addSeparator();
  AddTriggerControls(bar);
  bar->addSeparator();
  stackedAction_ = AddSwitch(this, bar, tr("Stacked"),
                             tr("Stacked: each channel in a band of its own; clear to overlay "
                                "them"),
                             {QKeySequence(Qt::Key_S)}, true);
  // Frame reads the switch itself when it draws, so asking for a redraw is enough.
  connect(stackedAction_, &QAction::toggled, this, [this] { redrawDue_ = true; });
  bar->addSeparator();
  AddScrollControls(bar);
  // Tab reaches every control; a click on a button leaves the keys with the picture.
  for (QAction* action : bar->actions()) {
    // The cast picks out the action buttons and the board button; the boxes and separators fail it
    // and keep their own focus policy.
    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action))) {
      button->setFocusPolicy(Qt::TabFocus);
    }
  }
}

void ScopeWindow::AddInputControls(QToolBar* bar) {
  QAction* open = AddAction(this, bar, tr("Open…"), tr("Open a trace file and follow it"),
                            {QKeySequence::Open});
  connect(open, &QAction::triggered, this, &ScopeWindow::ChooseTrace);
  boardsMenu_ = new QMenu(this);
  // Filled at each opening, so the list shows the boards known at that moment.
  connect(boardsMenu_, &QMenu::aboutToShow, this, &ScopeWindow::FillBoardsMenu);
  auto* boardsButton = new QToolButton(this);
  boardsButton->setText(tr("Board"));
  boardsButton->setMenu(boardsMenu_);
  boardsButton->setPopupMode(QToolButton::InstantPopup);
  bar->addWidget(boardsButton);
  QAction* pickBoard =
      AddAction(this, nullptr, tr("Board"), tr("Pick a running board"), {BoardMenuKey()});
  connect(pickBoard, &QAction::triggered, boardsButton, &QToolButton::showMenu);
  boardsButton->setToolTip(
      WithShortcut(tr("Show a running simulated board live"), pickBoard->shortcut()));
  // The words of the input name these keys as they are bound.
  keyNames_ = {KeyName(pickBoard->shortcut()).toStdString(),
               KeyName(open->shortcut()).toStdString()};
}

void ScopeWindow::FillBoardsMenu() {
  // Deletes the items of the last opening together with their connections.
  boardsMenu_->clear();
  QAction* newest = boardsMenu_->addAction(tr("Follow the newest board"));
  connect(newest, &QAction::triggered, this, [this] { FollowBoards(nullptr); });
  boardsMenu_->addSeparator();
  const std::vector<live::BoardEntry> running = source_.RunningBoards();
  if (running.empty()) {
    boardsMenu_->addAction(tr("No simulated board is running"))->setEnabled(false);
  }
  const live::BoardEntry* shown = source_.ShownBoard();
  for (const live::BoardEntry& board : running) {
    QAction* item = boardsMenu_->addAction(QString::fromStdString(BoardName(board)));
    item->setCheckable(true);
    item->setChecked(shown != nullptr && live::SameBoard(board, *shown));
    // The board is captured by value because `running` is gone by the time the item is clicked;
    // the pointer passed on is to the lambda's own copy.
    connect(item, &QAction::triggered, this, [this, board] { FollowBoards(&board); });
  }
}

void ScopeWindow::ChooseTrace() {
  // In the folder of the trace that is open, else the current one.
  const TraceFollower* trace = source_.Trace();
  const QString folder =
      trace != nullptr ? QFileInfo(QString::fromStdWString(trace->Path().wstring())).absolutePath()
                       : QString();
  const QString path = QFileDialog::getOpenFileName(this, tr("Open a trace"), folder,
                                                    tr("Traces (*.trace *.csv);;All files (*)"));
  // A cancelled dialog returns an empty path and leaves the present input as it is.
  if (!path.isEmpty()) {
    OpenTrace(path);
  }
}

void ScopeWindow::AddSweepControls(QToolBar* bar) {
  runAction_ = AddSwitch(this, bar, tr("Run"),
                         tr("Run: follow the trace; clear to freeze the picture while the file "
                            "goes on growing"),
                         {QKeySequence(Qt::Key_Space), QKeySequence(Qt::Key_R)}, true);
  connect(runAction_, &QAction::toggled, this, [this](bool on) {
    sweep_.SetRunning(on);
    SweepChanged();
  });

  timePerDivBox_ = new QComboBox(this);
  // The entries follow the order of TimePerDivSteps, so an index in the box is also the step
  // number; SweepChanged relies on this too.
  for (const std::int64_t us : TimePerDivSteps()) {
    timePerDivBox_->addItem(QString::fromStdString(FormatDuration(us) + "/div"));
  }
  timePerDivBox_->setCurrentIndex(static_cast<int>(sweep_.TimePerDivStep()));
  timePerDivBox_->setAccessibleName(tr("Time per division"));
  bar->addWidget(timePerDivBox_);
  // activated comes only from the user's choice, so when SweepChanged sets the index, that does
  // not come back here as a new step.
  connect(timePerDivBox_, &QComboBox::activated, this, [this](int index) {
    sweep_.SetTimePerDivStep(static_cast<std::size_t>(index), 0.5);
    SweepChanged();
  });
  // On many keyboards plus is the shifted equals key, so equals zooms in without Shift.
  QAction* zoomIn = AddAction(this, nullptr, tr("Zoom in"), tr("Less time per division"),
                              {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal)});
  RouteToSweep(zoomIn, [](SweepControl& sweep) { sweep.Zoom(1, 0.5); });
  QAction* zoomOut = AddAction(this, nullptr, tr("Zoom out"), tr("More time per division"),
                               {QKeySequence(Qt::Key_Minus)});
  RouteToSweep(zoomOut, [](SweepControl& sweep) { sweep.Zoom(-1, 0.5); });
  timePerDivBox_->setToolTip(tr("Time per division (zoom: %1 and %2, or %3)")
                                 .arg(KeyName(zoomIn->shortcut()), KeyName(zoomOut->shortcut()),
                                      ScopeCanvas::ZoomWheelName()));
}

void ScopeWindow::AddTriggerControls(QToolBar* bar) {
  triggerAction_ = AddSwitch(this, bar, tr("Trigger"),
                             tr("Trigger: start every sweep where the channel rises through the "
                                "level, so the picture stands still"),
                             {QKeySequence(Qt::Key_T)}, sweep_.GetTrigger().enabled);
  connect(triggerAction_, &QAction::toggled, this,
          [this](bool on) { ChangeTrigger([on](Trigger& trigger) { trigger.enabled = on; }); });
  channelBox_ = new QComboBox(this);
  for (int c = 0; c < static_cast<int>(kChannels); ++c) {
    channelBox_->addItem(ChannelName(c));
    channelBox_->setItemData(c, kChannelColours[static_cast<std::size_t>(c)], Qt::DecorationRole);
  }
  channelBox_->setAccessibleName(tr("Trigger channel"));
  bar->addWidget(channelBox_);
  // currentIndexChanged also fires when code sets the index, which is how the Alt keys below reach
  // the trigger. It is connected after the items are added, since adding the first one changes the
  // index from -1 to 0.
  connect(channelBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
    ChangeTrigger([index](Trigger& trigger) { trigger.channel = std::max(index, 0); });
  });
  QStringList pickKeys;
  for (int c = 0; c < static_cast<int>(kChannels); ++c) {
    auto* pick = new QAction(tr("Trigger on %1").arg(ChannelName(c)), this);
    // The digit is the channel's own number: Alt+0 picks DAC 0, Alt+2 picks DAC 2.
    pick->setShortcut(QKeySequence(Qt::ALT | static_cast<Qt::Key>(Qt::Key_0 + c)));
    addAction(pick);
    connect(pick, &QAction::triggered, this, [this, c] { channelBox_->setCurrentIndex(c); });
    pickKeys << KeyName(pick->shortcut());
  }
  channelBox_->setToolTip(
      tr("The DAC the trigger watches (%1)").arg(pickKeys.join(QStringLiteral(", "))));
  levelBox_ = new QSpinBox(this);
  // The range must be set before the value: a spin box starts with a maximum of 99 and would cut a
  // level such as 64336 down to it.
  levelBox_->setRange(0, static_cast<int>(kMaxCode));
  levelBox_->setValue(sweep_.GetTrigger().level);
  levelBox_->setPrefix(tr("level "));
  levelBox_->setAccessibleName(tr("Trigger level"));
  levelBox_->setToolTip(
      tr("Trigger level in codes; the default, 64336, lies between the two "
         "largest pulses, so only full scale crosses it"));
  bar->addWidget(levelBox_);
  connect(levelBox_, &QSpinBox::valueChanged, this, [this](int value) {
    ChangeTrigger([value](Trigger& trigger) { trigger.level = static_cast<std::uint16_t>(value); });
  });
}

void ScopeWindow::AddScrollControls(QToolBar* bar) {
  QAction* back = AddAction(this, bar, tr("◀"), tr("Scroll back one division (stops the run)"),
                            {QKeySequence(Qt::Key_Left)});
  // Pan counts in sweeps: 1.0 is a whole one, 1.0 / kDivisions is one division, and a negative
  // share goes back.
  RouteToSweep(back, [](SweepControl& sweep) { sweep.Pan(-1.0 / kDivisions); });
  QAction* forward =
      AddAction(this, bar, tr("▶"), tr("Scroll on one division"), {QKeySequence(Qt::Key_Right)});
  RouteToSweep(forward, [](SweepControl& sweep) { sweep.Pan(1.0 / kDivisions); });
  QAction* pageBack = AddAction(this, nullptr, tr("Back a sweep"), tr("Scroll back one sweep"),
                                {QKeySequence(Qt::Key_PageUp)});
  RouteToSweep(pageBack, [](SweepControl& sweep) { sweep.Pan(-1.0); });
  QAction* pageForward = AddAction(this, nullptr, tr("On a sweep"), tr("Scroll on one sweep"),
                                   {QKeySequence(Qt::Key_PageDown)});
  RouteToSweep(pageForward, [](SweepControl& sweep) { sweep.Pan(1.0); });
  QAction* home = AddAction(this, nullptr, tr("Start"), tr("Go to the start of the trace"),
                            {QKeySequence(Qt::Key_Home)});
  RouteToSweep(home, [](SweepControl& sweep) { sweep.GoToStart(); });
  QAction* whole = AddAction(this, bar, tr("Whole"), tr("Show the whole trace (stops the run)"),
                             {QKeySequence(Qt::Key_W)});
  RouteToSweep(whole, [](SweepControl& sweep) { sweep.ShowWholeTrace(); });
  QAction* end = AddAction(this, bar, tr("Newest"), tr("Follow the newest output again (runs)"),
                           {QKeySequence(Qt::Key_End)});
  // Sets the sweep running without touching the Run switch; SweepChanged checks the switch
  // afterwards.
  RouteToSweep(end, [](SweepControl& sweep) { sweep.SetRunning(true); });

  // A glyph is no name for a screen reader.
  bar->widgetForAction(back)->setAccessibleName(tr("Scroll back"));
  bar->widgetForAction(forward)->setAccessibleName(tr("Scroll on"));
}

// Both lists are tested first because Qt prints a warning when asked to remove an empty list of
// paths.
void ScopeWindow::Unwatch() {
  if (!watcher_.files().isEmpty()) {
    watcher_.removePaths(watcher_.files());
  }
  if (!watcher_.directories().isEmpty()) {
    watcher_.removePaths(watcher_.directories());
  }
}

void ScopeWindow::OpenTrace(const QString& path) {
  Unwatch();
  source_.OpenTrace(path);
  sweep_.SetRunning(true);
  SweepChanged();
  // Polling at once sets the caption and the watch for the new file and starts the poll timer,
  // which may not have run before.
  Poll();
}

void ScopeWindow::FollowBoards(const live::BoardEntry* board) {
  Unwatch();
  source_.FollowBoards(board);
  sweep_.SetRunning(true);
  SweepChanged();
  Poll();
}

void ScopeWindow::Poll() {
  const ScopeSource::Progress progress = source_.Poll();
  if (progress.switched) {
    // The run may have been stopped on the board before; the new one is followed from its start.
    sweep_.SetRunning(true);
    SweepChanged();
  }
  // Keeps a redraw that is already due, even when this poll brought nothing.
  redrawDue_ = redrawDue_ || progress.changed;
  setWindowTitle(source_.Caption());
  const QString notice = source_.Notice(keyNames_);
  noticeLabel_->setText(notice);
  noticeLabel_->setVisible(!notice.isEmpty());
  if (const TraceFollower* trace = source_.Trace()) {
    // Asked at each poll, since a file that was waited for may have appeared and then needs a
    // watch of its own.
    Watch(*trace);
  }
  if (progress.pollAgainIn) {
    // Starting a running timer replaces its interval. An interval of 0 polls again through the
    // event loop, so input and frames still get their turn while a large file is read.
    pollTimer_.start(*progress.pollAgainIn);
  }
}

void ScopeWindow::Watch(const TraceFollower& trace) {
  const QString file = QString::fromStdWString(trace.Path().wstring());
  if (trace.GetState() == TraceFollower::State::Following) {
    // A replaced file is a new one: watch it again.
    if (!watcher_.files().contains(file)) {
      watcher_.addPath(file);
    }
    return;
  }
  // A missing file cannot be watched, so its folder is, whose listing changes when the file
  // appears. If the folder is missing too, the poll timer alone finds the file.
  const QString folder = QFileInfo(file).absolutePath();
  if (!watcher_.directories().contains(folder) && QFileInfo::exists(folder)) {
    watcher_.addPath(folder);
  }
}

void ScopeWindow::Frame() {
  if (!redrawDue_) {
    return;
  }
  // Cleared before drawing, so that a request made during the drawing is kept for the next frame.
  redrawDue_ = false;
  // Taken once for both the picture and the status line, so they describe the same sweep.
  const SweepWindow shown = sweep_.Sweep();
  const Trigger& trigger = sweep_.GetTrigger();
  canvas_->Show(
      shown,
      {stackedAction_->isChecked(), {}, trigger.enabled ? std::optional(trigger) : std::nullopt});
  ShowStatus(QString::fromStdString(StatusLine(reader_, shown)),
             source_.State(sweep_.State(), keyNames_));
}

// Shortens the figures first and keeps the state whole as long as it fits. With width 300, a tail
// of 100 and figures of 250, the figures are cut to 200. With width 80 room is -20, so the figures
// go and the state itself is cut at its left, keeping its end.
QString ElidedStatus(const QFontMetrics& metrics, const QString& figures, const QString& state,
                     int width) {
  const QString tail = QStringLiteral(" · ") + state;
  if (metrics.horizontalAdvance(figures + tail) <= width) {
    return figures + tail;
  }
  const int room = width - metrics.horizontalAdvance(tail);
  if (room >= 0) {
    const QString cut = metrics.elidedText(figures, Qt::ElideRight, room);
    // When not even a cut piece of the figures fits, the separator is dropped with them.
    return cut.isEmpty() ? state : cut + tail;
  }
  return metrics.elidedText(state, Qt::ElideLeft, width);
}

void ScopeWindow::ShowStatus(const QString& figures, const QString& state) {
  // Spares measuring and setting the same text again at each redraw.
  if (figures == statusFigures_ && state == statusState_) {
    return;
  }
  statusFigures_ = figures;
  statusState_ = state;
  statusLabel_->setToolTip(figures + QStringLiteral(" · ") + state);
  ElideStatus();
}

// Cuts from the stored full texts, not from the label's own, which may already be cut; so a wider
// window brings the words back.
void ScopeWindow::ElideStatus() {
  statusLabel_->setText(ElidedStatus(statusLabel_->fontMetrics(), statusFigures_, statusState_,
                                     statusLabel_->contentsRect().width()));
}

bool ScopeWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == statusLabel_ && event->type() == QEvent::Resize) {
    // The label already has its new size when this event arrives, and its width ignores its text,
    // so setting the text here does not lead to another resize.
    ElideStatus();
  }
  return QMainWindow::eventFilter(watched, event);
}

void ScopeWindow::RouteToSweep(QAction* action, std::function<void(SweepControl&)> change) {
  // The change is moved into the lambda and lives as long as the connection, and SweepChanged runs
  // after it so that the controls show its result.
  connect(action, &QAction::triggered, this, [this, change = std::move(change)] {
    change(sweep_);
    SweepChanged();
  });
}

void ScopeWindow::SweepChanged() {
  // Setting the switch fires its slot, which calls SetRunning with the same value and comes back
  // here once; by then the two agree and it ends. If a pan stops the run, for example, the switch
  // is cleared this way.
  if (runAction_->isChecked() != sweep_.Running()) {
    runAction_->setChecked(sweep_.Running());
  }
  timePerDivBox_->setCurrentIndex(static_cast<int>(sweep_.TimePerDivStep()));
  redrawDue_ = true;
}

void ScopeWindow::ChangeTrigger(const std::function<void(Trigger&)>& change) {
  // Each control alters one field of a copy, and the whole trigger is handed back through
  // SetTrigger, so the other fields keep their values.
  Trigger trigger = sweep_.GetTrigger();
  change(trigger);
  sweep_.SetTrigger(trigger);
  redrawDue_ = true;
}

}  // namespace scope
