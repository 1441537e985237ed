// A fixture with the real TForm1, shown and active on the scripted DeviceLibrary, whose error box
// and file dialog record what they would show instead of blocking on a modal dialog.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QString>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "main_unit.h"
#include "scripted_device_library.h"

namespace test_support {

// The board's handle in the transcripts, and what switching generation on and off calls.
inline constexpr std::uint32_t kDeviceIndex = 7;
inline const std::vector<std::string> kStartCalls = {
    "AIOUSB_ReloadDeviceLinks()", "ResolveDeviceIndex(4294967293)",
    "DACMultiDirect(7, [0:0 1:0 2:0], 3)", "DACSetBoardRange(7, 1)", "Tervox_Start(7, 2.5, 25)"};
inline const std::vector<std::string> kStopCalls = {"Tervox_Stop(7)",
                                                    "DACMultiDirect(7, [0:0 1:0 2:0], 3)"};

struct ShownError {
  QString title;
  QString text;
  bool operator==(const ShownError&) const = default;
};

inline void PrintTo(const ShownError& error, std::ostream* out) {
  *out << '"' << error.title.toStdString() << "\": \"" << error.text.toStdString() << '"';
}

class FormTest : public testing::Test {
 protected:
  FormTest() { devices.resolveResult = kDeviceIndex; }

  void SetUp() override { ShowNewForm(); }

  // Replaces the window with a new one, shown and active.
  void ShowNewForm() {
    form = std::make_unique<TForm1>(
        devices,
        [this](const QString& title, const QString& text) {
          errors.push_back({title, text});
        },
        [this](QWidget*, const QString& suggested) {
          suggestedFiles.push_back(suggested);
          return chosenFile;
        });
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }

  // A component by its name; a missing one fails the test.
  template <typename T>
  T& Find(const char* name) const {
    auto* component = form->findChild<T*>(QLatin1String(name));
    if (component == nullptr) {
      throw std::runtime_error(std::string("no component named ") + name);
    }
    return *component;
  }

  // A mouse click on the box's indicator, where a click toggles it whatever the text's width.
  static void Click(QCheckBox& box) {
    QStyleOptionButton option;
    option.initFrom(&box);
    const QRect indicator =
        box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
    QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, indicator.center());
  }

  // Runs the message loop as main does, has `close` run inside it, and returns the loop's result
  // once the window has closed; a loop still running after ten seconds ends with kLoopStuck.
  [[nodiscard]] int RunUntilClosed(const std::function<void()>& close) const {
    QTimer::singleShot(0, form.get(), close);
    QTimer failSafe;
    failSafe.setSingleShot(true);
    QObject::connect(&failSafe, &QTimer::timeout, QCoreApplication::instance(),
                     [] { QCoreApplication::exit(kLoopStuck); });
    failSafe.start(std::chrono::seconds{10});
    return QApplication::exec();
  }
  static constexpr int kLoopStuck = 99;

  ScriptedDeviceLibrary devices;
  std::vector<ShownError> errors;
  // What the dialog that asks where to save the log was given, and what it answers.
  std::vector<QString> suggestedFiles;
  QString chosenFile;
  std::unique_ptr<TForm1> form;
};

}  // namespace test_support
