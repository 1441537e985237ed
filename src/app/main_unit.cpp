#include "main_unit.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QDir>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <exception>
#include <initializer_list>
#include <utility>

#include "window_font.h"

namespace {

// The client area at start, and the strip at its top that holds the switches and edits.
constexpr int kClientWidth = 256;
constexpr int kClientHeight = 256;
constexpr int kPanelHeight = 80;
// The boxes anchored to the panel's right edge keep these gaps to it as the window changes size.
constexpr int kCheckLeft = 8;
constexpr int kGoCheckRightGap = 8;
constexpr int kStartStopCheckRightGap = 56;
// The strip that says the simulated board stands in.
constexpr int kSimulatedBoardStripHeight = 18;

void Place(QWidget& widget, const char* name, const QRect& geometry) {
  widget.setObjectName(QLatin1String(name));
  widget.setGeometry(geometry);
}

void SetUpTimer(QTimer& timer, const char* name, std::chrono::milliseconds interval) {
  timer.setObjectName(QLatin1String(name));
  timer.setInterval(interval);
  timer.setTimerType(Qt::PreciseTimer);
}

// A screen reader takes a plain QWidget for a filler inside some other window; the form is the
// window itself.
QAccessibleInterface* FormAsWindow(const QString& className, QObject* object) {
  if (className == QLatin1String(TForm1::staticMetaObject.className()) && object->isWidgetType()) {
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
  }
  return nullptr;
}

}  // namespace

TForm1::TForm1(DeviceLibrary& devices, ErrorBox errorBox, logpane::LogPane::FileDialog fileDialog)
    : errorBox_(std::move(errorBox)),
      Panel1(new QFrame(this)),
      GoCheck(new WholeAreaCheckBox(QStringLiteral("&Continuous"), Panel1)),
      GenTime(new QTimer(this)),
      LogMemo(new logpane::LogPane(this)),
      StartStopCheck(new WholeAreaCheckBox(QStringLiteral("&Start && Stop"), Panel1)),
      StartStopLabel(new QLabel(Panel1)),
      StartStopTime(new QTimer(this)),
      ActiveEdit(new QLineEdit(QStringLiteral("120"), Panel1)),
      Label1(new QLabel(QStringLiteral("s &Active"), Panel1)),
      InactiveEdit(new QLineEdit(QStringLiteral("5"), Panel1)),
      Label2(new QLabel(QStringLiteral("s &Inactive"), Panel1)),
      goCheckControl_(*GoCheck),
      genTimeControl_(*GenTime),
      logMemoControl_(*LogMemo),
      startStopCheckControl_(*StartStopCheck),
      startStopLabelControl_(*StartStopLabel, QStringLiteral("Seconds left in this phase")),
      startStopTimeControl_(*StartStopTime),
      activeEditControl_(*ActiveEdit),
      inactiveEditControl_(*InactiveEdit),
      generation_(devices, goCheckControl_, genTimeControl_, logMemoControl_),
      cycle_({.startStopCheck = startStopCheckControl_,
              .goCheck = goCheckControl_,
              .activeEdit = activeEditControl_,
              .inactiveEdit = inactiveEditControl_,
              .startStopLabel = startStopLabelControl_,
              .startStopTime = startStopTimeControl_}) {
  // Where our simulated board answers in place of the vendor's libraries, the caption says so, and
  // so does a strip under the log, which a narrow title bar cannot cut short.
  const bool simulated = devices.SimulatedBoardStandsIn();
  setWindowTitle(simulated ? QStringLiteral("Brellix Test (simulated board)")
                           : QStringLiteral("Brellix Test"));
  // Asked for by name, with plain sans-serif families to fall back to where there is none.
  setFont(WithSansSerifFallbacks(QFont(QStringLiteral("MS Sans Serif"), 8)));

  Place(*Panel1, "Panel1", QRect(0, 0, kClientWidth, kPanelHeight));
  Panel1->setFrameShape(QFrame::NoFrame);
  Place(*GoCheck, "GoCheck", QRect(kCheckLeft, 8, 240, 16));
  Place(*StartStopCheck, "StartStopCheck", QRect(kCheckLeft, 32, 192, 16));
  Place(*StartStopLabel, "StartStopLabel", QRect(208, 32, 40, 16));
  StartStopLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  // A long count grows the label to the left over the Start & Stop box's row, whose clicks it
  // lets through to the box.
  StartStopLabel->setMinimumWidth(StartStopLabel->width());
  StartStopLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  Place(*ActiveEdit, "ActiveEdit", QRect(8, 48, 48, 21));
  Place(*Label1, "Label1", QRect(56, 48, 64, 21));
  Label1->setBuddy(ActiveEdit);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Place(*InactiveEdit, "InactiveEdit", QRect(120, 48, 48, 21));
  Place(*Label2, "Label2", QRect(168, 48, 64, 21));
  Label2->setBuddy(InactiveEdit);
  Label2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  Place(*LogMemo, "LogMemo",
        QRect(0, kPanelHeight, kClientWidth,
              kClientHeight - kPanelHeight - (simulated ? kSimulatedBoardStripHeight : 0)));
  LogMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  LogMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  LogMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Its text close to the times beside it, so that every line the program writes shows whole at
  // the window's size.
  LogMemo->document()->setDocumentMargin(1);
  // Tab leaves the log for the next control rather than typing a tab into it.
  LogMemo->setTabChangesFocus(true);
  LogMemo->SetFileDialog(std::move(fileDialog));
  auto* saveLog = new QAction(this);
  saveLog->setObjectName(QStringLiteral("SaveLogAction"));
  saveLog->setShortcut(QKeySequence::Save);
  addAction(saveLog);
  connect(saveLog, &QAction::triggered, LogMemo, &logpane::LogPane::SaveAs);
  connect(LogMemo, &logpane::LogPane::SaveFailed, this,
          [this](const QString& file, const QString& reason) {
            errorBox_(QApplication::applicationDisplayName(),
                      ErrorBoxText(tr("The log was not saved to %1: %2")
                                       .arg(QDir::toNativeSeparators(file), reason)
                                       .toStdString()));
          });

  if (simulated) {
    SimulatedBoardLabel =
        new QLabel(QStringLiteral("Simulated board: no real board is driven"), this);
    Place(*SimulatedBoardLabel, "SimulatedBoardLabel",
          QRect(0, kClientHeight - kSimulatedBoardStripHeight, kClientWidth,
                kSimulatedBoardStripHeight));
    SimulatedBoardLabel->setAlignment(Qt::AlignCenter);
    // Black on amber, as a warning reads on a bench, whatever the desktop's colours.
    QPalette palette = SimulatedBoardLabel->palette();
    palette.setColor(QPalette::Window, QColor(0xff, 0xd5, 0x4f));
    palette.setColor(QPalette::WindowText, Qt::black);
    SimulatedBoardLabel->setPalette(palette);
    SimulatedBoardLabel->setAutoFillBackground(true);
  }

  // What a screen reader says of the controls whose text on screen is no name: a bare count, edits
  // whose unit comes first, a pane with no caption.
  static const bool kFormRoleInstalled = (QAccessible::installFactory(FormAsWindow), true);
  static_cast<void>(kFormRoleInstalled);
  Panel1->setAccessibleName(QStringLiteral("Controls"));
  LogMemo->setAccessibleName(QStringLiteral("Log"));
  LogMemo->horizontalScrollBar()->setAccessibleName(QStringLiteral("Log horizontal"));
  LogMemo->verticalScrollBar()->setAccessibleName(QStringLiteral("Log vertical"));
  ActiveEdit->setAccessibleName(QStringLiteral("Active seconds"));
  InactiveEdit->setAccessibleName(QStringLiteral("Inactive seconds"));

  SetUpTimer(*GenTime, "GenTime", kGenInterval);
  SetUpTimer(*StartStopTime, "StartStopTime", kStartStopInterval);

  // The panel's controls in order, then the log (Qt's default chain is the order of creation).
  setTabOrder(GoCheck, StartStopCheck);
  setTabOrder(StartStopCheck, ActiveEdit);
  setTabOrder(ActiveEdit, InactiveEdit);
  setTabOrder(InactiveEdit, LogMemo);

  connect(GoCheck, &QCheckBox::toggled, this, &TForm1::GoCheckClick);
  connect(GenTime, &QTimer::timeout, this, &TForm1::GenTimeTimer);
  connect(StartStopCheck, &QCheckBox::toggled, this, &TForm1::StartStopCheckClick);
  connect(StartStopTime, &QTimer::timeout, this, &TForm1::StartStopTimeTimer);

  setMinimumSize(MinimumClientSize());
  // The client area, centred on the screen; the frame, unknown before the window is shown, adds
  // its title bar around it.
  setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                  QSize(kClientWidth, kClientHeight), screen()->geometry()));
  FormCreate();
}

TForm1::~TForm1() {
  FormDestroy();
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceComponents();
}

void TForm1::closeEvent(QCloseEvent* event) {
  FormDestroy();
  QWidget::closeEvent(event);
}

QSize TForm1::MinimumClientSize() const {
  // The panel's controls that keep their place, whole, with the form's margin to their right.
  int width = 0;
  for (const QWidget* control : std::initializer_list<const QWidget*>{
           StartStopLabel, Label1, Label2, ActiveEdit, InactiveEdit}) {
    width = std::max(width, control->geometry().right() + 1 + kCheckLeft);
  }
  // The boxes that follow the right edge, each with its whole caption.
  width = std::max(width, kCheckLeft + GoCheck->minimumSizeHint().width() + kGoCheckRightGap);
  width = std::max(
      width, kCheckLeft + StartStopCheck->minimumSizeHint().width() + kStartStopCheckRightGap);
  // The log pane below the panel, with room for its frame and both scroll bars.
  const QSize logMemo = LogMemo->minimumSizeHint();
  // The strip's text fits within the panel's least width in any usual font: only its height counts.
  return {std::max(width, logMemo.width()),
          kPanelHeight + logMemo.height() + SimulatedBoardStripHeight()};
}

int TForm1::SimulatedBoardStripHeight() const {
  return SimulatedBoardLabel != nullptr ? kSimulatedBoardStripHeight : 0;
}

void TForm1::PlaceComponents() {
  const int clientWidth = width();
  Panel1->setGeometry(0, 0, clientWidth, kPanelHeight);
  GoCheck->resize(std::max(0, clientWidth - kCheckLeft - kGoCheckRightGap), GoCheck->height());
  StartStopCheck->resize(std::max(0, clientWidth - kCheckLeft - kStartStopCheckRightGap),
                         StartStopCheck->height());
  const int strip = SimulatedBoardStripHeight();
  LogMemo->setGeometry(0, kPanelHeight, clientWidth, std::max(0, height() - kPanelHeight - strip));
  if (SimulatedBoardLabel != nullptr) {
    SimulatedBoardLabel->setGeometry(0, height() - strip, clientWidth, strip);
  }
}

// Start-up needs nothing beyond what the constructor builds.
void TForm1::FormCreate() {}

void TForm1::FormDestroy() {
  // Clearing the box runs the stop sequence when generation is on, leaving the board at code 0.
  GoCheck->setChecked(false);
}

void TForm1::GoCheckClick() {
  RunHandler([this] { generation_.GoCheckClick(); });
}

void TForm1::GenTimeTimer() {
  RunHandler([this] { generation_.GenTimeTimer(); });
}

void TForm1::StartStopCheckClick() {
  RunHandler([this] { cycle_.StartStopCheckClick(); });
}

void TForm1::StartStopTimeTimer() {
  RunHandler([this] { cycle_.StartStopTimeTimer(); });
}

template <typename Handler>
void TForm1::RunHandler(Handler handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    errorBox_(QApplication::applicationDisplayName(), ErrorBoxText(error.what()));
  }
}
