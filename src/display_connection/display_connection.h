// The connection to the display, from its opening to its loss. Left to itself, Qt aborts when it
// can open no display, and on X calls exit(1) when the connection breaks (or, in some runs, notices
// nothing while generation goes on); the program instead says so in one line on stderr and ends
// with status 1, with generation stopped.
#pragma once

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>

// The longest a lost display goes unnoticed.
inline constexpr auto kDisplayCheckInterval = std::chrono::milliseconds{250};

// The application object on the platform's display. Where no display can be opened, one line on
// stderr says so, "<program>: no display could be opened (...)" naming DISPLAY and WAYLAND_DISPLAY,
// and the process ends with status 1 through std::quick_exit, which runs only what was registered
// with std::at_quick_exit. Qt's own messages meanwhile are held back, and passed on once the
// display is open.
std::unique_ptr<QApplication> OpenApplication(const char* program, int& argc, char** argv);

// While it exists, a lost display ends the message loop with status 1, so that the window is
// destroyed and generation stops as on any close, and stderr gets one line saying the display was
// lost; Qt's messages from then on are dropped. Should Qt end the process itself first,
// generation's exit hook stops the board. One instance at a time, after the application object.
class LostDisplayWatch final : public QObject {
  Q_OBJECT

 public:
  // Tells whether the display has gone; asked on the window's thread, and on whichever thread Qt
  // gives a message.
  using DisplayLost = bool (*)();

  // Watches the application's connection to its X display; on other platforms it does nothing.
  // `program` opens the line that tells of the loss.
  explicit LostDisplayWatch(const char* program);
  LostDisplayWatch(const char* program, DisplayLost displayLost);
  LostDisplayWatch(const LostDisplayWatch&) = delete;
  LostDisplayWatch& operator=(const LostDisplayWatch&) = delete;
  LostDisplayWatch(LostDisplayWatch&&) = delete;
  LostDisplayWatch& operator=(LostDisplayWatch&&) = delete;
  ~LostDisplayWatch() override;

 private:
  void Watch(const char* program, DisplayLost displayLost);
  void Check();

  QTimer timer_;
};
