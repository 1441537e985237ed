// The GUI tests' main: one application object for every test, titled as the program titles it,
// on the offscreen platform unless QT_QPA_PLATFORM names another (also when ctest lists the tests),
// with Qt's messages on stderr.
#include <gmock/gmock.h>

#include <QApplication>

#include "main_unit.h"

int main(int argc, char* argv[]) {
  testing::InitGoogleMock(&argc, argv);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // Qt's messages on stderr, where a test reads them, also where Qt would send them elsewhere (to
  // the debugger on Windows when there is no console).
  if (!qEnvironmentVariableIsSet("QT_FORCE_STDERR_LOGGING")) {
    qputenv("QT_FORCE_STDERR_LOGGING", "1");
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
  return RUN_ALL_TESTS();
}
