#include "scope_window.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>

#include "boards_menu.h"
#include "status_line.h"

namespace scope {
namespace {

constexpr auto kFrameInterval = std::chrono::milliseconds{16};
constexpr std::int64_t kDefaultTimePerDivUs = 5'000;  // a cycle of the eight heights and more

QString WithShortcut(const QString& tip, const QKeySequence& keys) {
  return QStringLiteral("%1 (%2)").arg(tip, keys.toString(QKeySequence::NativeText));
}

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
  action->setChecked(checked);
  return action;
}

}  // namespace

ScopeWindow::ScopeWindow(QWidget* parent)
    : QMainWindow(parent), timePerDiv_(NearestTimePerDiv(kDefaultTimePerDivUs)) {
  setWindowTitle(tr("Brellix Scope"));
  canvas_ = new ScopeCanvas(store_, this);
  canvas_->onPan = [this](double share) { Pan(share); };
  canvas_->onZoom = [this](int steps, double anchor) { Zoom(steps, anchor); };
  setCentralWidget(canvas_);
  canvas_->setAccessibleName(tr("Picture of the output"));
  status_ = new QLabel(this);
  // Whatever its text, it leaves the window's least width alone.
  status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  status_->installEventFilter(this);
  statusBar()->addWidget(status_, 1);
  notice_ = new QLabel(canvas_);
  notice_->setAlignment(Qt::AlignCenter);
  notice_->setWordWrap(true);
  notice_->setStyleSheet(QStringLiteral("color: #e0e0e0; font-size: 15pt;"));
  notice_->hide();
  (new QVBoxLayout(canvas_))->addWidget(notice_);
  BuildControls();
  resize(1100, 640);

  pollTimer_.setTimerType(Qt::PreciseTimer);
  frameTimer_.setTimerType(Qt::PreciseTimer);
  connect(&pollTimer_, &QTimer::timeout, this, &ScopeWindow::Poll);
  connect(&frameTimer_, &QTimer::timeout, this, &ScopeWindow::Frame);
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &ScopeWindow::Poll);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &ScopeWindow::Poll);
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
  connect(stackedAction_, &QAction::toggled, this, [this] { changed_ = true; });
  bar->addSeparator();
  AddScrollControls(bar);
  // Tab reaches every control; a click on a button leaves the keys with the picture.
  for (QAction* action : bar->actions()) {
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
  connect(boardsMenu_, &QMenu::aboutToShow, this, [this] {
    FillBoardsMenu(boardsMenu_, source_.RunningBoards(), source_.ShownBoard(),
                   [this](const live::BoardEntry* board) { FollowBoards(board); });
  });
  auto* boardsButton = new QToolButton(this);
  boardsButton->setText(tr("Board"));
  boardsButton->setMenu(boardsMenu_);
  boardsButton->setPopupMode(QToolButton::InstantPopup);
  boardsButton->setToolTip(tr("Show a running simulated board live (B)"));
  bar->addWidget(boardsButton);
  QAction* pickBoard =
      AddAction(this, nullptr, tr("Board"), tr("Pick a running board"), {QKeySequence(Qt::Key_B)});
  connect(pickBoard, &QAction::triggered, boardsButton, &QToolButton::showMenu);
}

void ScopeWindow::ChooseTrace() {
  // In the folder of the trace that is open, else the current one.
  const TraceFollower* trace = source_.Trace();
  const QString folder =
      trace != nullptr ? QFileInfo(QString::fromStdWString(trace->Path().wstring())).absolutePath()
                       : QString();
  const QString path = QFileDialog::getOpenFileName(this, tr("Open a trace"), folder,
                                                    tr("Traces (*.trace *.csv);;All files (*)"));
  if (!path.isEmpty()) {
    OpenTrace(path);
  }
}

void ScopeWindow::AddSweepControls(QToolBar* bar) {
  runAction_ = AddSwitch(this, bar, tr("Run"),
                         tr("Run: follow the trace; clear to freeze the picture while the file "
                            "goes on growing"),
                         {QKeySequence(Qt::Key_Space), QKeySequence(Qt::Key_R)}, true);
  connect(runAction_, &QAction::toggled, this, &ScopeWindow::SetRunning);

  timePerDivBox_ = new QComboBox(this);
  for (const std::int64_t us : TimePerDivSteps()) {
    timePerDivBox_->addItem(QString::fromStdString(FormatDuration(us) + "/div"));
  }
  timePerDivBox_->setCurrentIndex(static_cast<int>(timePerDiv_));
  timePerDivBox_->setAccessibleName(tr("Time per division"));
  timePerDivBox_->setToolTip(tr("Time per division (zoom: + and −, or Ctrl+wheel)"));
  bar->addWidget(timePerDivBox_);
  connect(timePerDivBox_, &QComboBox::activated, this,
          [this](int index) { SetTimePerDiv(static_cast<std::size_t>(index), 0.5); });
  QAction* zoomIn = AddAction(this, nullptr, tr("Zoom in"), tr("Less time per division"),
                              {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal)});
  connect(zoomIn, &QAction::triggered, this, [this] { Zoom(1, 0.5); });
  QAction* zoomOut = AddAction(this, nullptr, tr("Zoom out"), tr("More time per division"),
                               {QKeySequence(Qt::Key_Minus)});
  connect(zoomOut, &QAction::triggered, this, [this] { Zoom(-1, 0.5); });
}

void ScopeWindow::AddTriggerControls(QToolBar* bar) {
  triggerAction_ = AddSwitch(this, bar, tr("Trigger"),
                             tr("Trigger: start every sweep where the channel rises through the "
                                "level, so the picture stands still"),
                             {QKeySequence(Qt::Key_T)}, trigger_.enabled);
  connect(triggerAction_, &QAction::toggled, this, [this](bool on) {
    trigger_.enabled = on;
    changed_ = true;
  });
  channelBox_ = new QComboBox(this);
  for (int c = 0; c < static_cast<int>(kChannels); ++c) {
    channelBox_->addItem(ChannelName(c));
    channelBox_->setItemData(c, kChannelColours[static_cast<std::size_t>(c)], Qt::DecorationRole);
  }
  channelBox_->setAccessibleName(tr("Trigger channel"));
  channelBox_->setToolTip(tr("The DAC the trigger watches (Alt+0, Alt+1, Alt+2)"));
  bar->addWidget(channelBox_);
  connect(channelBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
    trigger_.channel = std::max(index, 0);
    changed_ = true;
  });
  for (int c = 0; c < static_cast<int>(kChannels); ++c) {
    auto* pick = new QAction(this);
    pick->setShortcut(QKeySequence(Qt::ALT | static_cast<Qt::Key>(Qt::Key_0 + c)));
    addAction(pick);
    connect(pick, &QAction::triggered, this, [this, c] { channelBox_->setCurrentIndex(c); });
  }
  levelBox_ = new QSpinBox(this);
  levelBox_->setRange(0, static_cast<int>(kMaxCode));
  levelBox_->setValue(trigger_.level);
  levelBox_->setPrefix(tr("level "));
  levelBox_->setAccessibleName(tr("Trigger level"));
  levelBox_->setToolTip(
      tr("Trigger level in codes; the default, 64336, lies between the two "
         "largest pulses, so only full scale crosses it"));
  bar->addWidget(levelBox_);
  connect(levelBox_, &QSpinBox::valueChanged, this, [this](int value) {
    trigger_.level = static_cast<std::uint16_t>(value);
    changed_ = true;
  });
}

void ScopeWindow::AddScrollControls(QToolBar* bar) {
  QAction* back = AddAction(this, bar, tr("◀"), tr("Scroll back one division (stops the run)"),
                            {QKeySequence(Qt::Key_Left)});
  connect(back, &QAction::triggered, this, [this] { Pan(-1.0 / kDivisions); });
  QAction* forward =
      AddAction(this, bar, tr("▶"), tr("Scroll on one division"), {QKeySequence(Qt::Key_Right)});
  connect(forward, &QAction::triggered, this, [this] { Pan(1.0 / kDivisions); });
  QAction* pageBack = AddAction(this, nullptr, tr("Back a sweep"), tr("Scroll back one sweep"),
                                {QKeySequence(Qt::Key_PageUp)});
  connect(pageBack, &QAction::triggered, this, [this] { Pan(-1.0); });
  QAction* pageForward = AddAction(this, nullptr, tr("On a sweep"), tr("Scroll on one sweep"),
                                   {QKeySequence(Qt::Key_PageDown)});
  connect(pageForward, &QAction::triggered, this, [this] { Pan(1.0); });
  QAction* home = AddAction(this, nullptr, tr("Start"), tr("Go to the start of the trace"),
                            {QKeySequence(Qt::Key_Home)});
  connect(home, &QAction::triggered, this, [this] {
    SetRunning(false);
    stopped_.fromUs = ClampFrom(store_, store_.BeginUs(), stopped_.spanUs);
  });
  QAction* whole = AddAction(this, bar, tr("Whole"), tr("Show the whole trace (stops the run)"),
                             {QKeySequence(Qt::Key_W)});
  connect(whole, &QAction::triggered, this, &ScopeWindow::ShowWholeTrace);
  QAction* end = AddAction(this, bar, tr("Newest"), tr("Follow the newest output again (runs)"),
                           {QKeySequence(Qt::Key_End)});
  connect(end, &QAction::triggered, this, [this] { SetRunning(true); });

  // A glyph is no name for a screen reader.
  bar->widgetForAction(back)->setAccessibleName(tr("Scroll back"));
  bar->widgetForAction(forward)->setAccessibleName(tr("Scroll on"));
}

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
  SetRunning(true);
  Poll();
}

void ScopeWindow::FollowBoards(const live::BoardEntry* board) {
  Unwatch();
  source_.FollowBoards(board);
  SetRunning(true);
  Poll();
}

void ScopeWindow::Poll() {
  const ScopeSource::Progress progress = source_.Poll();
  if (progress.switched) {
    SetRunning(true);
  }
  changed_ = changed_ || progress.changed;
  setWindowTitle(source_.Caption());
  const QString notice = source_.Notice();
  notice_->setText(notice);
  notice_->setVisible(!notice.isEmpty());
  if (const TraceFollower* trace = source_.Trace()) {
    Watch(*trace);
  }
  if (progress.next) {
    pollTimer_.start(*progress.next);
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
  const QString folder = QFileInfo(file).absolutePath();
  if (!watcher_.directories().contains(folder) && QFileInfo::exists(folder)) {
    watcher_.addPath(folder);
  }
}

void ScopeWindow::Frame() {
  if (!changed_) {
    return;
  }
  changed_ = false;
  const SweepWindow window = running_ ? LiveSweep(store_, SpanUs(), trigger_) : stopped_;
  canvas_->Show(
      window,
      {stackedAction_->isChecked(), {}, trigger_.enabled ? std::optional(trigger_) : std::nullopt});
  const QString sweep =
      running_ ? (window.triggered ? tr("running, triggered") : tr("running")) : tr("stopped");
  ShowStatus(QString::fromStdString(StatusLine(reader_, window)), source_.State(sweep));
}

QString ElidedStatus(const QFontMetrics& metrics, const QString& figures, const QString& state,
                     int width) {
  const QString tail = QStringLiteral(" · ") + state;
  if (metrics.horizontalAdvance(figures + tail) <= width) {
    return figures + tail;
  }
  const int room = width - metrics.horizontalAdvance(tail);
  if (room >= 0) {
    const QString cut = metrics.elidedText(figures, Qt::ElideRight, room);
    return cut.isEmpty() ? state : cut + tail;
  }
  return metrics.elidedText(state, Qt::ElideLeft, width);
}

void ScopeWindow::ShowStatus(const QString& figures, const QString& state) {
  if (figures == statusFigures_ && state == statusState_) {
    return;
  }
  statusFigures_ = figures;
  statusState_ = state;
  status_->setToolTip(figures + QStringLiteral(" · ") + state);
  ElideStatus();
}

void ScopeWindow::ElideStatus() {
  status_->setText(ElidedStatus(status_->fontMetrics(), statusFigures_, statusState_,
                                status_->contentsRect().width()));
}

bool ScopeWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == status_ && event->type() == QEvent::Resize) {
    ElideStatus();
  }
  return QMainWindow::eventFilter(watched, event);
}

std::int64_t ScopeWindow::SpanUs() const {
  return TimePerDivSteps()[timePerDiv_] * kDivisions;
}

void ScopeWindow::SetRunning(bool running) {
  if (!running && running_) {
    stopped_ = canvas_->Shown();
    stopped_.spanUs = SpanUs();
  }
  running_ = running;
  if (runAction_->isChecked() != running) {
    runAction_->setChecked(running);
  }
  changed_ = true;
}

void ScopeWindow::Pan(double share) {
  SetRunning(false);
  const auto by = static_cast<std::int64_t>(share * static_cast<double>(stopped_.spanUs));
  stopped_.fromUs = ClampFrom(store_, stopped_.fromUs + by, stopped_.spanUs);
  changed_ = true;
}

void ScopeWindow::Zoom(int steps, double anchor) {
  const auto last = static_cast<int>(TimePerDivSteps().size()) - 1;
  const int step = std::clamp(static_cast<int>(timePerDiv_) - steps, 0, last);
  SetTimePerDiv(static_cast<std::size_t>(step), anchor);
}

void ScopeWindow::SetTimePerDiv(std::size_t step, double anchor) {
  timePerDiv_ = step;
  timePerDivBox_->setCurrentIndex(static_cast<int>(step));
  if (!running_) {
    const std::int64_t span = SpanUs();
    stopped_.fromUs =
        ClampFrom(store_, ZoomFrom(stopped_.fromUs, stopped_.spanUs, span, anchor), span);
    stopped_.spanUs = span;
  }
  changed_ = true;
}

void ScopeWindow::ShowWholeTrace() {
  SetRunning(false);
  // The whole trace as it is; zooming in from it goes on from the step that holds it all.
  stopped_ = WholeTrace(store_);
  timePerDiv_ = TimePerDivToShow(stopped_.spanUs);
  timePerDivBox_->setCurrentIndex(static_cast<int>(timePerDiv_));
  changed_ = true;
}

}  // namespace scope
