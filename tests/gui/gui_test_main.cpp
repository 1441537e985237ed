// The GUI tests' main: one application object for every test, titled as the program titles it,
// on the offscreen platform unless QT_QPA_PLATFORM names another (also when ctest lists the tests).
#include <gmock/gmock.h>

#include <QApplication>

#include "main_unit.h"

int main(int argc, char* argv[]) {
  testing::InitGoogleMock(&argc, argv);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
  return RUN_ALL_TESTS();
}
