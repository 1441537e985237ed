#include "error_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace {

TEST(ErrorBoxTextTest, AFullStopIsAddedWhenTheLastCharacterSortsAfterIt) {
  struct Row {
    const char* message;
    const char* text;
  };
  const Row rows[] = {
      {"'abc' is not a valid integer value", "'abc' is not a valid integer value."},
      {"ends with a full stop.", "ends with a full stop."},
      {"digit 0", "digit 0."},          // '0' sorts after '.'
      {"slash /", "slash /."},          // '/' is the character right after '.'
      {"dash -", "dash -"},             // '-' is the character right before '.'
      {"exclaims!", "exclaims!"},       // before '.'
      {"asks?", "asks?."},              // after '.'
      {"", ""},                         // no last character
      {"caf\xc3\xa9", "caf\xc3\xa9."},  // compared as a character, not as a signed byte
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    EXPECT_EQ(ErrorBoxText(row.message), QString::fromUtf8(row.text));
  }
}

TEST(ShowCriticalBoxTest, ShowsACriticalBoxWithTheTitleAndText) {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // Runs inside the box's own loop: read the box, then dismiss it.
  QTimer::singleShot(0, QCoreApplication::instance(), [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    box->accept();
  });
  ShowCriticalBox("Brellix", "'x' is not a valid integer value.");
  EXPECT_EQ(title, "Brellix");
  EXPECT_EQ(text, "'x' is not a valid integer value.");
  EXPECT_EQ(icon, QMessageBox::Critical);
}

}  // namespace
