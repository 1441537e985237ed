// The main window Form1 (class TForm1): the panel with the two switches and the phase-length edits,
// the countdown label, the log pane and the two timers, built in code. It owns the pulse generation
// and the start and stop cycle, binds each box and timer to its handler, and shows an exception
// that leaves a handler, or a save of the log that failed, in the application's error box; Ctrl+S
// saves the log wherever the focus is. It holds no behaviour of its own.
#pragma once

#include <QWidget>

#include "continuous_generation.h"
#include "device_library.h"
#include "error_box.h"
#include "log_pane.h"
#include "qt_controls.h"
#include "save_dialog.h"
#include "start_stop_cycle.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QTimer;

// The application's title: it names the program to the desktop and captions the error box.
inline constexpr char kApplicationTitle[] = "Brellix";

class TForm1 final : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(DeviceLibrary& devices, ErrorBox errorBox = ShowCriticalBox,
                  logpane::LogPane::FileDialog fileDialog = AskSaveFileName);
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;
  TForm1(TForm1&&) = delete;
  TForm1& operator=(TForm1&&) = delete;
  // Runs FormDestroy while the components and the generation they drive still exist.
  ~TForm1() override;

 protected:
  // The controls anchored to the right edge, and the log pane, follow the window's size.
  void resizeEvent(QResizeEvent* event) override;
  // Closing runs FormDestroy's stop sequence at once. When Windows logs off or shuts down, Qt
  // closes every window while it answers the session's end, and Windows may end the process as
  // soon as that answer is given, before the window would be destroyed.
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void FormDestroy();
  void GoCheckClick();
  void GenTimeTimer();
  void StartStopCheckClick();
  void StartStopTimeTimer();

  // The smallest client area at which every control is whole; the window keeps at least this.
  [[nodiscard]] QSize MinimumClientSize() const;
  // The height of the strip under the log: 0 where the vendor's libraries are loaded.
  [[nodiscard]] int SimulatedBoardStripHeight() const;
  void PlaceComponents();
  // Runs one handler; an exception that leaves it goes to the error box, never into Qt's loop.
  template <typename Handler>
  void RunHandler(Handler handler);

  ErrorBox errorBox_;

  // The components, owned by Qt's parent-child tree.
  QFrame* Panel1;
  QCheckBox* GoCheck;
  QTimer* GenTime;
  logpane::LogPane* LogMemo;
  QCheckBox* StartStopCheck;
  QLabel* StartStopLabel;
  QTimer* StartStopTime;
  QLineEdit* ActiveEdit;
  QLabel* Label1;
  QLineEdit* InactiveEdit;
  QLabel* Label2;
  // A strip under the log, there only while our simulated board stands in for the vendor's
  // libraries: a run that reaches no board must never look like one that does.
  QLabel* SimulatedBoardLabel = nullptr;

  // What the logic sees of them.
  QtSwitch goCheckControl_;
  QtTimer genTimeControl_;
  QtLog logMemoControl_;
  QtSwitch startStopCheckControl_;
  QtCaption startStopLabelControl_;
  QtTimer startStopTimeControl_;
  QtTextField activeEditControl_;
  QtTextField inactiveEditControl_;

  ContinuousGeneration generation_;
  StartStopCycle cycle_;
};
