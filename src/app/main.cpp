// Start-up: the application object on the display with its title, the main window Form1 on the
// board's libraries, and the message loop until the window closes. Form1 lives on this stack, so
// closing the window ends the loop and destroys it (stopping generation) before the libraries are
// unloaded; a lost display ends the loop the same way, with status 1.
#include <QApplication>

#include "device_library.h"
#include "display_connection.h"
#include "main_unit.h"
#include "program_icon.h"

#ifndef _WIN32
#include "close_on_signal.h"
#endif

int main(int argc, char* argv[]) {
  const auto application = OpenApplication(argc, argv);
  // The application's name, not its display name: Qt would append a display name to the caption.
  QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
  QApplication::setWindowIcon(ProgramIcon());
  const LostDisplayWatch lostDisplayWatch;

  ImportedDeviceLibrary devices;
  TForm1 Form1(devices);
#ifndef _WIN32
  // The signals stay caught after this has gone, while Form1's destruction stops generation.
  const CloseOnSignals closeOnSignals(Form1);
#endif
  Form1.show();
  return QApplication::exec();
}
