/*
 * Drives the main window through its widgets, keys, clicks and real timers, and checks what it
 * shows and what it asks of the device library. The fixture supplies the window as `form`, a
 * scripted library as `devices` and the error boxes shown as `errors`: a test scripts results,
 * acts on the window and then compares the recorded calls. Those records pile up over a test, so
 * `devices.calls` is cleared between steps that are to be judged apart. What shapes the window
 * while it is built, such as `simulatedBoard`, has to be set before ShowNewForm. Effects that come
 * with a timer tick or a delayed shortcut are awaited with the QTRY macros, which run the event
 * loop; the rest is checked at once.
 */
#include "main_unit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "form_test.h"
#include "log_pane.h"
#include "pulse_code.h"
#include "str_to_int.h"

namespace {

using logpane::LogPane;
using test_support::FormTest;
using test_support::kDeviceIndex;
using test_support::kStartCalls;
using test_support::kStopCalls;
using test_support::ShownError;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

// Adds a snapshot of the window and the device calls as text, so that a failed comparison prints
// the items that differ by name.
class MainUnitTest : public FormTest {
 protected:
  // What a handler can change, one line per item, so that two ways of toggling can be compared.
  [[nodiscard]] std::vector<std::string> Observe() const {
    // Gives lines such as "GoCheck=1", so a mismatch names the widget as well as its state.
    const auto flag = [](const char* name, bool value) {
      return std::string(name) + (value ? "=1" : "=0");
    };
    // The log text and the calls recorded so far are part of the snapshot. Two snapshots can
    // therefore be equal only if `devices.calls` was cleared at the same point before each.
    std::vector<std::string> seen = {
        flag("GoCheck", Find<QCheckBox>("GoCheck").isChecked()),
        flag("StartStopCheck", Find<QCheckBox>("StartStopCheck").isChecked()),
        "StartStopLabel=" + Find<QLabel>("StartStopLabel").text().toStdString(),
        flag("ActiveEdit.enabled", Find<QLineEdit>("ActiveEdit").isEnabled()),
        flag("InactiveEdit.enabled", Find<QLineEdit>("InactiveEdit").isEnabled()),
        flag("GenTime", Find<QTimer>("GenTime").isActive()),
        flag("StartStopTime", Find<QTimer>("StartStopTime").isActive()),
        "LogMemo=" + Find<QPlainTextEdit>("LogMemo").toPlainText().toStdString()};
    // Queue calls are left out because their number depends on how many GenTime ticks have run,
    // which would make equal toggles look different.
    for (const std::string& call : devices.CallsBesidesQueue()) {
      seen.push_back(call);
    }
    return seen;
  }
};

TEST_F(MainUnitTest, ComponentsAreNamedPlacedAndFilledAsTheFormDescribes) {
  struct Row {
    const char* name = nullptr;
    const char* className = nullptr;
    const char* parentName = nullptr;  // empty: the window itself
    QRect geometry;
    const char* textProperty = nullptr;  // none: the component shows no text
    const char* text = nullptr;
  };
  // In a caption a single ampersand marks the Alt key and a doubled one shows as itself, so
  // "&Start && Stop" reads "Start & Stop" with S as its key.
  const Row rows[] = {
      {"Panel1", "QFrame", "", {0, 0, 256, 80}, nullptr, nullptr},
      {"GoCheck", "QCheckBox", "Panel1", {8, 8, 240, 16}, "text", "&Continuous"},
      {"StartStopCheck", "QCheckBox", "Panel1", {8, 32, 192, 16}, "text", "&Start && Stop"},
      {"StartStopLabel", "QLabel", "Panel1", {208, 32, 40, 16}, "text", ""},
      {"ActiveEdit", "QLineEdit", "Panel1", {8, 48, 48, 21}, "text", "120"},
      {"Label1", "QLabel", "Panel1", {56, 48, 64, 21}, "text", "s &Active"},
      {"InactiveEdit", "QLineEdit", "Panel1", {120, 48, 48, 21}, "text", "5"},
      {"Label2", "QLabel", "Panel1", {168, 48, 64, 21}, "text", "s &Inactive"},
      {"LogMemo", "logpane::LogPane", "", {0, 80, 256, 176}, "plainText", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QWidget& widget = Find<QWidget>(row.name);
    // The meta-object names the object's own class, so a plain QPlainTextEdit in place of the log
    // pane would fail here although Find would accept it.
    EXPECT_STREQ(widget.metaObject()->className(), row.className);
    const QWidget* parent = widget.parentWidget();
    ASSERT_NE(parent, nullptr);
    // The window is compared by address and stands as the empty name. Geometry is relative to this
    // parent: ActiveEdit's y of 48 counts from the top of Panel1.
    EXPECT_EQ(parent == form.get() ? "" : parent->objectName().toStdString(), row.parentName);
    EXPECT_EQ(widget.geometry(), row.geometry);
    EXPECT_TRUE(widget.isVisible());
    EXPECT_TRUE(widget.isEnabled());
    // Panel1 has a null `text` as well, and comparing a std::string with a null pointer is
    // undefined, so this test has to come first.
    if (row.textProperty != nullptr) {
      EXPECT_EQ(widget.property(row.textProperty).toString().toStdString(), row.text);
    }
  }
  EXPECT_FALSE(Find<QCheckBox>("GoCheck").isChecked());
  EXPECT_FALSE(Find<QCheckBox>("StartStopCheck").isChecked());
}

TEST_F(MainUnitTest, WindowAndComponentSettingsAreThoseOfTheForm) {
  EXPECT_EQ(form->windowTitle(), "Brellix Test");
  EXPECT_EQ(form->size(), QSize(256, 256));
  // QFont::family() gives the first family, so fallback families listed after it do not disturb
  // this check.
  EXPECT_EQ(form->font().family(), "MS Sans Serif");
  EXPECT_EQ(form->font().pointSize(), 8);
  const QPoint screenCentre = form->screen()->geometry().center();
  // Centres are whole pixels, so an odd spare pixel may put the window one off. The Manhattan
  // length adds both directions, so one pixel in one of them is all that is allowed.
  EXPECT_LE((form->geometry().center() - screenCentre).manhattanLength(), 1);

  EXPECT_EQ(Find<QFrame>("Panel1").frameShape(), QFrame::NoFrame);
  EXPECT_EQ(Find<QLabel>("StartStopLabel").alignment(), Qt::AlignHCenter | Qt::AlignTop);
  EXPECT_EQ(Find<QLabel>("Label1").alignment(), Qt::AlignLeft | Qt::AlignVCenter);
  EXPECT_EQ(Find<QLabel>("Label2").alignment(), Qt::AlignLeft | Qt::AlignVCenter);
  // The buddy is what receives the focus when the label's Alt key is pressed;
  // AltKeyOfALabelMovesTheFocusToItsEdit checks that in action.
  EXPECT_EQ(Find<QLabel>("Label1").buddy(), &Find<QLineEdit>("ActiveEdit"));
  EXPECT_EQ(Find<QLabel>("Label2").buddy(), &Find<QLineEdit>("InactiveEdit"));

  const auto& logMemo = Find<QPlainTextEdit>("LogMemo");
  EXPECT_EQ(logMemo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(logMemo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(logMemo.lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_FALSE(logMemo.isReadOnly());

  struct TimerRow {
    const char* name;
    int interval;
  };
  // Both timers belong to the form and stand still until a box is set. They are precise because
  // Qt's coarse timers may be 5% off, which is 50 ms on the one-second countdown.
  for (const TimerRow& row : {TimerRow{"GenTime", 15}, TimerRow{"StartStopTime", 1000}}) {
    SCOPED_TRACE(row.name);
    const auto& timer = Find<QTimer>(row.name);
    EXPECT_EQ(timer.parent(), form.get());
    EXPECT_EQ(timer.interval(), row.interval);
    EXPECT_EQ(timer.timerType(), Qt::PreciseTimer);
    EXPECT_FALSE(timer.isSingleShot());
    EXPECT_FALSE(timer.isActive());
  }
}

// The title says so, and a strip under the log that a narrow title bar cannot cut short; with the
// vendor's libraries the window is exactly as it always was.
TEST_F(MainUnitTest, TheWindowSaysSoWhenTheSimulatedBoardStandsIn) {
  struct Row {
    bool simulated;
    const char* title;
    QRect logMemo;
  };
  // The strip's 18 pixels come off the log: 176 - 18 = 158, and the strip then starts at 80 + 158
  // = 238.
  for (const Row& row : {Row{false, "Brellix Test", QRect(0, 80, 256, 176)},
                         Row{true, "Brellix Test (simulated board)", QRect(0, 80, 256, 158)}}) {
    SCOPED_TRACE(row.title);
    devices.simulatedBoard = row.simulated;
    ShowNewForm();
    EXPECT_EQ(form->windowTitle(), row.title);
    EXPECT_EQ(Find<QPlainTextEdit>("LogMemo").geometry(), row.logMemo);
    const auto* strip = form->findChild<QLabel*>(QStringLiteral("SimulatedBoardLabel"));
    // With the vendor's libraries the strip must be absent altogether, not just hidden.
    ASSERT_EQ(strip != nullptr, row.simulated);
    if (strip != nullptr) {
      EXPECT_TRUE(strip->isVisible());
      EXPECT_EQ(strip->text(), "Simulated board: no real board is driven");
      EXPECT_EQ(strip->geometry(), QRect(0, 238, 256, 18));
      // The strip keeps its height and follows the bottom edge: 300 - 18 = 282, which leaves the
      // log 282 - 80 = 202 pixels.
      form->resize(400, 300);
      EXPECT_EQ(strip->geometry(), QRect(0, 282, 400, 18));
      EXPECT_EQ(Find<QPlainTextEdit>("LogMemo").geometry(), QRect(0, 80, 400, 202));
    }
  }
}

// What a screen reader is told of each part, through Qt's accessibility interface: the window as
// a window, and every control by a name that says what it holds; the countdown with its count.
TEST_F(MainUnitTest, EveryPartHasTheNameAndRoleAScreenReaderReads) {
  // The simulated board is chosen so that the strip exists and its row below can be checked too.
  devices.simulatedBoard = true;
  ShowNewForm();
  // An empty name stands for the window itself. Qt caches the interfaces returned and owns them,
  // so nothing here deletes them.
  const auto spoken = [this](const char* component) {
    QObject* object = *component == '\0' ? form.get() : &Find<QWidget>(component);
    return QAccessible::queryAccessibleInterface(object);
  };
  struct Row {
    const char* component;  // the window itself where empty
    QAccessible::Role role;
    const char* name;
  };
  // The names differ from the captions on purpose: an edit is announced by what it holds, and
  // mnemonic ampersands are gone, so "&Continuous" is read as "Continuous".
  const Row rows[] = {
      {"", QAccessible::Window, "Brellix Test (simulated board)"},
      {"GoCheck", QAccessible::CheckBox, "Continuous"},
      {"StartStopCheck", QAccessible::CheckBox, "Start & Stop"},
      {"StartStopLabel", QAccessible::StaticText, "Seconds left in this phase"},
      {"ActiveEdit", QAccessible::EditableText, "Active seconds"},
      {"InactiveEdit", QAccessible::EditableText, "Inactive seconds"},
      {"Panel1", QAccessible::Border, "Controls"},
      {"LogMemo", QAccessible::EditableText, "Log"},
      {"SimulatedBoardLabel", QAccessible::StaticText, "Simulated board: no real board is driven"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.component);
    QAccessibleInterface* part = spoken(row.component);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->role(), row.role);
    EXPECT_EQ(part->text(QAccessible::Name).toStdString(), row.name);
  }
  // Nothing a screen reader reaches, walking down from the window, is without a name; a scroll
  // area's own hosts of its parts are no parts of their own.
  std::vector<QAccessibleInterface*> parts = {spoken("")};
  std::vector<std::string> nameless;
  // A depth-first walk with its own stack. The order of the visits does not matter, as the list of
  // nameless parts is expected to be empty.
  while (!parts.empty()) {
    QAccessibleInterface* part = parts.back();
    parts.pop_back();
    // Skipping here, before the children are pushed, leaves out everything below an invisible part
    // as well.
    if (part->state().invisible) {
      continue;
    }
    // A scroll area's host is excused from having a name, but its children are still pushed below
    // and need names of their own.
    if (part->text(QAccessible::Name).isEmpty() &&
        !part->object()->objectName().startsWith(QLatin1String("qt_scrollarea_"))) {
      nameless.push_back(part->object()->objectName().toStdString() + " (" +
                         part->object()->metaObject()->className() + ")");
    }
    for (int child = 0; child < part->childCount(); ++child) {
      parts.push_back(part->child(child));
    }
  }
  EXPECT_THAT(nameless, IsEmpty());

  // Starting the cycle fills the countdown, and the spoken name must follow it: with the default
  // inactive length it becomes "Seconds left in this phase: 5".
  Find<QCheckBox>("StartStopCheck").setChecked(true);
  const QString count = Find<QLabel>("StartStopLabel").text();
  ASSERT_FALSE(count.isEmpty());
  EXPECT_EQ(spoken("StartStopLabel")->text(QAccessible::Name).toStdString(),
            "Seconds left in this phase: " + count.toStdString());
}

TEST_F(MainUnitTest, BoxesAnchoredRightAndTheLogFollowTheWindowsSize) {
  // The window gains 144 by 44 pixels. The panel and both boxes take the width (240 + 144 = 384,
  // 192 + 144 = 336), the log takes both (176 + 44 = 220), and the label and the edit keep their
  // places.
  form->resize(400, 300);
  EXPECT_EQ(Find<QFrame>("Panel1").geometry(), QRect(0, 0, 400, 80));
  EXPECT_EQ(Find<QCheckBox>("GoCheck").geometry(), QRect(8, 8, 384, 16));
  EXPECT_EQ(Find<QCheckBox>("StartStopCheck").geometry(), QRect(8, 32, 336, 16));
  EXPECT_EQ(Find<QLabel>("StartStopLabel").geometry(), QRect(208, 32, 40, 16));
  EXPECT_EQ(Find<QLineEdit>("InactiveEdit").geometry(), QRect(120, 48, 48, 21));
  EXPECT_EQ(Find<QPlainTextEdit>("LogMemo").geometry(), QRect(0, 80, 400, 220));

  // Going back must restore the first layout exactly, so a resize may not leave a rounding error
  // or an offset behind.
  form->resize(256, 256);
  EXPECT_EQ(Find<QCheckBox>("GoCheck").geometry(), QRect(8, 8, 240, 16));
  EXPECT_EQ(Find<QCheckBox>("StartStopCheck").geometry(), QRect(8, 32, 192, 16));
  EXPECT_EQ(Find<QPlainTextEdit>("LogMemo").geometry(), QRect(0, 80, 256, 176));
}

// Whole: inside the window, and at least Qt's least usable size for it (its caption whole, a
// log pane's frame and scroll bars), or the size the form gives it where that is smaller.
TEST_F(MainUnitTest, ShrunkBelowItsMinimumEveryControlStaysWhole) {
  for (const bool simulated : {false, true}) {
    SCOPED_TRACE(simulated ? "simulated board" : "vendor's libraries");
    devices.simulatedBoard = simulated;
    ShowNewForm();
    std::vector<const char*> names = {"Panel1",         "GoCheck",    "StartStopCheck",
                                      "StartStopLabel", "ActiveEdit", "Label1",
                                      "InactiveEdit",   "Label2",     "LogMemo"};
    if (simulated) {
      names.push_back("SimulatedBoardLabel");
    }
    // Taken before any resize, while the controls still have the sizes the form gives them. A
    // widget without a hint reports -1 by -1, which is raised to zero so that it asks for nothing.
    std::vector<QSize> leastSizes;
    for (const char* name : names) {
      const auto& control = Find<QWidget>(name);
      leastSizes.push_back(control.size().boundedTo(control.minimumSizeHint().expandedTo({0, 0})));
    }
    const QSize minimum = form->minimumSize();
    // A window without a minimum reports 0 by 0, which counts as empty; the sizes asked for below
    // would then prove nothing.
    ASSERT_FALSE(minimum.isEmpty());
    EXPECT_LE(minimum.width(), 256);
    EXPECT_LT(minimum.height(), 256);
    // Each size asked for is held at the minimum in each direction it falls short of.
    for (const QSize& asked : {QSize(1, 1), QSize(100, 400), QSize(400, 60), minimum}) {
      SCOPED_TRACE(testing::Message() << "asked " << asked.width() << "x" << asked.height());
      form->resize(asked);
      // Width and height are held separately: asked for 100x400, the window keeps the height of
      // 400, and its width is raised if the minimum is above 100.
      EXPECT_EQ(form->size(), asked.expandedTo(minimum));
      for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const auto& control = Find<QWidget>(names[i]);
        // Most controls are children of Panel1, so their position is mapped to the window before
        // it is compared with the window's own rectangle.
        const QRect placed(control.mapTo(form.get(), QPoint(0, 0)), control.size());
        EXPECT_TRUE(form->rect().contains(placed))
            << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
        EXPECT_GE(control.width(), leastSizes[i].width());
        EXPECT_GE(control.height(), leastSizes[i].height());
      }
      // The log and the strip share the space under the panel, so both could lie inside the window
      // and still cover each other.
      if (simulated) {
        EXPECT_FALSE(Find<QWidget>("LogMemo").geometry().intersects(
            Find<QWidget>("SimulatedBoardLabel").geometry()));
      }
    }
  }
}

TEST_F(MainUnitTest, TabGoesThroughThePanelsControlsThenTheLog) {
  Find<QCheckBox>("GoCheck").setFocus();
  std::vector<std::string> order;
  // Four steps reach the other controls and the fifth comes back round to GoCheck. A plain text
  // edit normally takes Tab as typed text, so that last step also shows that the log lets it
  // through.
  for (int i = 0; i < 5; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order.push_back(QApplication::focusWidget()->objectName().toStdString());
  }
  EXPECT_THAT(order,
              ElementsAre("StartStopCheck", "ActiveEdit", "InactiveEdit", "LogMemo", "GoCheck"));
}

TEST_F(MainUnitTest, AltKeyTogglesABoxExactlyAsAClickDoes) {
  struct Row {
    const char* box;
    Qt::Key key;
  };
  for (const Row& row : {Row{"GoCheck", Qt::Key_C}, Row{"StartStopCheck", Qt::Key_S}}) {
    SCOPED_TRACE(row.box);
    const std::vector<std::string> initial = Observe();
    auto& box = Find<QCheckBox>(row.box);

    QTest::keyClick(form.get(), row.key, Qt::AltModifier);
    QTRY_VERIFY(box.isChecked());  // a mnemonic clicks about 100 ms later
    // Taken well before the first one-second tick of StartStopTime, so the countdown still shows
    // its starting value, as it will in the snapshot after the click.
    const std::vector<std::string> setByKey = Observe();
    QTest::keyClick(form.get(), row.key, Qt::AltModifier);
    QTRY_VERIFY(!box.isChecked());
    const std::vector<std::string> clearedByKey = Observe();
    // The mouse round must start from the same empty list, because each snapshot holds the calls
    // made since the last clearing.
    devices.calls.clear();

    Click(box);
    ASSERT_TRUE(box.isChecked());
    const std::vector<std::string> setByClick = Observe();
    Click(box);
    ASSERT_FALSE(box.isChecked());
    const std::vector<std::string> clearedByClick = Observe();
    devices.calls.clear();

    EXPECT_NE(setByKey, initial);  // the handler ran
    EXPECT_EQ(setByKey, setByClick);
    EXPECT_EQ(clearedByKey, clearedByClick);
  }
}

TEST_F(MainUnitTest, AClickAnywhereInABoxTogglesItExactlyAsAClickOnItsCaption) {
  // A click as the window receives it, delivered to whatever lies at that point.
  const auto clickAt = [this](const QCheckBox& box, QPoint point) {
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      box.mapTo(form.get(), point));
  };
  // The boxes stretch with the window, so the wider one checks the part that was added as well.
  for (const int windowWidth : {256, 400}) {
    form->resize(windowWidth, 256);
    for (const char* name : {"GoCheck", "StartStopCheck"}) {
      auto& box = Find<QCheckBox>(name);
      SCOPED_TRACE(std::string(name) + " in a window " + std::to_string(windowWidth) + " wide");
      // `initFrom` copies the widget's state and rectangle but not its caption; without the text
      // the style could not work out where the caption lies.
      QStyleOptionButton option;
      option.initFrom(&box);
      option.text = box.text();
      const QRect caption =
          box.style()->subElementRect(QStyle::SE_CheckBoxFocusRect, &option, &box);
      const std::vector<std::string> initial = Observe();
      // The first pair of clicks, on the caption, gives the reference snapshots that the clicks
      // elsewhere are compared with.
      clickAt(box, caption.center());
      ASSERT_TRUE(box.isChecked());
      const std::vector<std::string> setOnCaption = Observe();
      clickAt(box, caption.center());
      ASSERT_FALSE(box.isChecked());
      const std::vector<std::string> clearedOnCaption = Observe();
      EXPECT_NE(setOnCaption, initial);  // the handler ran
      devices.calls.clear();

      const QRect bounds = box.rect();
      // QRect's corners are inclusive, so they are the outermost pixels still in the box: for
      // GoCheck at its first size, 0,0 to 239,15. The second point lies just right of the caption,
      // where a box sensitive on its caption alone would ignore the click.
      for (const QPoint point : {bounds.topLeft(), QPoint(caption.right() + 4, bounds.center().y()),
                                 bounds.center(), bounds.topRight(), bounds.bottomRight()}) {
        SCOPED_TRACE("at " + std::to_string(point.x()) + "," + std::to_string(point.y()));
        clickAt(box, point);
        EXPECT_EQ(Observe(), setOnCaption);
        clickAt(box, point);
        EXPECT_EQ(Observe(), clearedOnCaption);
        devices.calls.clear();
      }
      // Just outside the box, the panel takes the click.
      clickAt(box, bounds.bottomRight() + QPoint(0, 1));
      // The calls were cleared after the last toggle, so equality with `initial` also means that
      // this click reached no device.
      EXPECT_EQ(Observe(), initial);
    }
  }
}

TEST_F(MainUnitTest, SwitchingContinuousOnAndOffDrivesTheBoard) {
  auto& goCheck = Find<QCheckBox>("GoCheck");
  Click(goCheck);
  EXPECT_THAT(devices.CallsBesidesQueue(), ElementsAreArray(kStartCalls));
  EXPECT_TRUE(Find<QTimer>("GenTime").isActive());
  // Without this the stop calls would be compared together with the start calls before them.
  devices.calls.clear();
  Click(goCheck);
  EXPECT_THAT(devices.CallsBesidesQueue(), ElementsAreArray(kStopCalls));
  EXPECT_FALSE(Find<QTimer>("GenTime").isActive());
}

TEST_F(MainUnitTest, AltKeyOfALabelMovesTheFocusToItsEdit) {
  struct Row {
    Qt::Key key;
    const char* edit;
  };
  for (const Row& row : {Row{Qt::Key_A, "ActiveEdit"}, Row{Qt::Key_I, "InactiveEdit"}}) {
    SCOPED_TRACE(row.edit);
    // The focus is put back on a box first, so that each row shows a move and not a focus left
    // over from the row before.
    Find<QCheckBox>("GoCheck").setFocus();
    QTest::keyClick(form.get(), row.key, Qt::AltModifier);
    QTRY_VERIFY(Find<QLineEdit>(row.edit).hasFocus());
  }
  // The letters must reach the edits without toggling a box on the way.
  EXPECT_FALSE(Find<QCheckBox>("GoCheck").isChecked());
  EXPECT_FALSE(Find<QCheckBox>("StartStopCheck").isChecked());
}

TEST_F(MainUnitTest, GenTimeTicksTopUpTheEnginesQueue) {
  // Three successes are scripted, so three points are taken, numbered from 1 and not from 0. The
  // wait below is for six queue calls, twice as many, which shows that the ticks go on offering.
  devices.queueResults = {kTervoxOk, kTervoxOk, kTervoxOk};
  Find<QCheckBox>("GoCheck").setChecked(true);
  QTRY_COMPARE(devices.queuedCodes.size(), std::size_t{3});
  EXPECT_THAT(devices.queuedCodes, ElementsAre(PulseCode(1), PulseCode(2), PulseCode(3)));
  // Later ticks offer the next point again while the queue stays full.
  QTRY_VERIFY(devices.calls.size() - devices.CallsBesidesQueue().size() >= 6);
}

TEST_F(MainUnitTest, StartStopTimeTicksCountDownAndStartGeneration) {
  // The shortest inactive phase: the first tick takes the count from 1 to 0 and ends it.
  Find<QLineEdit>("InactiveEdit").setText("1");
  Click(Find<QCheckBox>("StartStopCheck"));
  EXPECT_EQ(Find<QLabel>("StartStopLabel").text(), "1");
  // The real one-second tick: the phase turns active and the count restarts at the active length.
  QTRY_VERIFY_WITH_TIMEOUT(Find<QCheckBox>("GoCheck").isChecked(), 3000);
  // The tick that switches phases does not count towards the new one, so the label shows 120 and
  // not 119.
  EXPECT_EQ(Find<QLabel>("StartStopLabel").text(), "120");
  EXPECT_THAT(devices.CallsBesidesQueue(), ElementsAreArray(kStartCalls));
}

TEST_F(MainUnitTest, TheCyclesOwnTickEndsItWhenTheEngineFailsToStart) {
  // The engine refuses to start, while finding the board still succeeds.
  devices.startResult = 3;
  Find<QLineEdit>("InactiveEdit").setText("1");
  auto& startStopCheck = Find<QCheckBox>("StartStopCheck");
  Click(startStopCheck);
  // The real ticks: the first starts the active phase, whose start fails and clears Continuous;
  // the next finds Continuous clear in the active phase and clears Start & Stop.
  QTRY_VERIFY_WITH_TIMEOUT(!startStopCheck.isChecked(), 4000);
  EXPECT_FALSE(Find<QCheckBox>("GoCheck").isChecked());
  EXPECT_EQ(Find<QLabel>("StartStopLabel").text(), "");
  EXPECT_TRUE(Find<QLineEdit>("ActiveEdit").isEnabled());
  EXPECT_TRUE(Find<QLineEdit>("InactiveEdit").isEnabled());
  EXPECT_FALSE(Find<QTimer>("StartStopTime").isActive());
  // The whole log is compared, so the second tick must not have tried the start again and logged
  // another line.
  EXPECT_EQ(Find<QPlainTextEdit>("LogMemo").toPlainText(), "Error 3 from Tervox_Start.");
  // Device failures go to the log; the error box is kept for bad input, as
  // ABadLengthShowsTheErrorBoxOnceAndTheProgramGoesOn shows.
  EXPECT_THAT(errors, IsEmpty());
}

TEST_F(MainUnitTest, ALongCountShowsWholeAndShortOnesKeepTheirPlace) {
  auto& label = Find<QLabel>("StartStopLabel");
  auto& startStopCheck = Find<QCheckBox>("StartStopCheck");
  const QRect placed(208, 32, 40, 16);
  // The first two are the same number, the largest signed 32-bit value, in decimal and in
  // hexadecimal with a dollar sign; both must show as 2147483647.
  for (const char* length : {"2147483647", "$7FFFFFFF", "1234567"}) {
    SCOPED_TRACE(length);
    Find<QLineEdit>("InactiveEdit").setText(length);
    Click(startStopCheck);
    ASSERT_TRUE(Find<QTimer>("StartStopTime").isActive());
    const QString shown = QString::number(StrToInt(length));
    EXPECT_EQ(label.text(), shown);
    // The label grows to the left: its right edge stays at 208 + 40 - 1 = 247 however many digits
    // it shows.
    EXPECT_EQ(label.geometry().right(), placed.right());
    EXPECT_GE(label.contentsRect().width(), label.fontMetrics().horizontalAdvance(shown));
    EXPECT_EQ(label.alignment(), Qt::AlignHCenter | Qt::AlignTop);
    // Stretched with the window, the box lies under the whole label, which lets a click there
    // through to the box.
    form->resize(400, 256);
    // At 400 pixels the box spans 8 to 343 and so reaches under the label; at 256 it ends at 199,
    // short of the label's usual place. Without this overlap the click below would say nothing
    // about the label letting it through.
    ASSERT_TRUE(startStopCheck.geometry().contains(label.geometry()));
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      label.mapTo(form.get(), label.rect().center()));
    form->resize(256, 256);
    // The click on the label cleared the box, which ends the cycle, empties the label and gives it
    // back its first size.
    EXPECT_FALSE(startStopCheck.isChecked());
    EXPECT_EQ(label.text(), "");
    EXPECT_EQ(label.geometry(), placed);
  }
  // A short count after the long ones shows that no widening is carried over.
  Find<QLineEdit>("InactiveEdit").setText("5");
  Click(startStopCheck);
  EXPECT_EQ(label.text(), "5");
  EXPECT_EQ(label.geometry(), placed);
}

TEST_F(MainUnitTest, ABoardFailureIsOneLineInTheLogPane) {
  // Finding the board fails, and the number in the log line is the system's last error, 19, not
  // the result of the call. The box clears itself again.
  devices.resolveResult = kNoDeviceIndex;
  devices.lastOsError = 19;
  Click(Find<QCheckBox>("GoCheck"));
  EXPECT_FALSE(Find<QCheckBox>("GoCheck").isChecked());
  EXPECT_EQ(Find<QPlainTextEdit>("LogMemo").toPlainText(), "Error 19 using diOnly.");
  EXPECT_THAT(errors, IsEmpty());
}

// The longest board failure, and the longest suffix, each whole beside its time: nothing of the
// line is out of sight, with nowhere to scroll it.
TEST_F(MainUnitTest, TheProgramsErrorLinesShowWholeBesideTheirTimesInTheDefaultWindow) {
#ifdef _WIN32
  // Qt's offscreen platform on Windows finds none of the system's fonts, and its stand-ins are
  // far wider than MS Sans Serif: the width is the Windows platform's, which runs this too.
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
    GTEST_SKIP() << "the offscreen platform has no Windows fonts";
  }
#endif
  struct Row {
    const char* line;
    std::function<void(test_support::ScriptedDeviceLibrary&)> failure;
  };
  const Row rows[] = {
      {"Error 1167 using diOnly.",
       [](test_support::ScriptedDeviceLibrary& d) {
         d.resolveResult = kNoDeviceIndex;
         d.lastOsError = 1167;  // the error Windows gives for a board not attached
       }},
      {"Error 5 from Tervox_QueueMulti.",
       [](test_support::ScriptedDeviceLibrary& d) {
         // Undoes the first row's failure, since both rows script the same `devices`; otherwise
         // this row would fail before it reached the queue.
         d.resolveResult = kDeviceIndex;
         d.queueResults = {5};
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    ShowNewForm();
    row.failure(devices);
    Click(Find<QCheckBox>("GoCheck"));
    auto& log = Find<LogPane>("LogMemo");
    // A queue error may come with a later tick, so the line is awaited rather than read straight
    // after the click.
    QTRY_COMPARE(log.toPlainText(), QString::fromLatin1(row.line));
    // The time of day alone, the date above the lines.
    EXPECT_EQ(log.TimeLabel(0).size(), QStringLiteral("14:03:22").size());
    // The times stand left of the text area, so that margin has to be wider than the time's own
    // text or it would be cut.
    EXPECT_GT(log.viewport()->geometry().left(),
              log.fontMetrics().horizontalAdvance(log.TimeLabel(0)));
    EXPECT_EQ(log.horizontalScrollBar()->maximum(), 0);
  }
}

TEST_F(MainUnitTest, ClosingWithContinuousSetStopsTheEngineAndZeroesTheChannels) {
  Find<QCheckBox>("GoCheck").setChecked(true);
  devices.calls.clear();
  EXPECT_EQ(RunUntilClosed([this] { form->close(); }), 0);
  form.reset();  // main destroys the window once its loop has ended
  // Compared after the window is destroyed, so stop calls made by its closing and by its
  // destructor both count, and together they must be one set.
  EXPECT_THAT(devices.CallsBesidesQueue(), ElementsAreArray(kStopCalls));
  // CallsBesidesQueue hides queue calls, so the full list is checked too: no point may be offered
  // after the last stop call.
  EXPECT_EQ(devices.calls.back(), kStopCalls.back());
}

TEST_F(MainUnitTest, ClosingWithContinuousClearCallsNothingOutside) {
  enum class Before { kNothing, kOnAndOff, kQueueError };
  struct Row {
    const char* name;
    Before before;
  };
  // Three ways for Continuous to be clear at closing. In the last two the engine had been started,
  // and closing must not stop it a second time.
  const Row rows[] = {{"never switched on", Before::kNothing},
                      {"switched on and off", Before::kOnAndOff},
                      {"cleared by a queue error", Before::kQueueError}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ShowNewForm();
    auto& goCheck = Find<QCheckBox>("GoCheck");
    if (row.before == Before::kOnAndOff) {
      goCheck.setChecked(true);
      goCheck.setChecked(false);
    } else if (row.before == Before::kQueueError) {
      devices.queueResults = {5};
      goCheck.setChecked(true);
      // The box was set by the program and is cleared by the failed queueing, so the test waits
      // until that has happened before it closes the window.
      QTRY_VERIFY(!goCheck.isChecked());
    }
    devices.calls.clear();
    EXPECT_EQ(RunUntilClosed([this] { form->close(); }), 0);
    form.reset();
    // The full list is used here, so a late queue call would fail the test as well.
    EXPECT_THAT(devices.calls, IsEmpty());
  }
}

TEST_F(MainUnitTest, ABadLengthShowsTheErrorBoxOnceAndTheProgramGoesOn) {
  struct Row {
    const char* edit;
    QString text;
    QString message;
  };
  const QString longText(10000, u'9');
  // Two different messages: "0" is a valid integer but too short a phase, while "abc" and "5 " do
  // not parse at all, the latter because of its trailing blank.
  const Row rows[] = {
      {"ActiveEdit", "abc", "'abc' is not a valid integer value."},
      {"InactiveEdit", "0", "'0' is not a valid number of seconds."},
      {"InactiveEdit", "5 ", "'5 ' is not a valid integer value."},
      // Texts a user can paste: a very long one, control characters, and text beyond ASCII
      // (full-width digits, a sign outside the basic plane) come back in the box as typed.
      {"ActiveEdit", longText, "'" + longText + "' is not a valid integer value."},
      {"ActiveEdit", "1\t2\x01", "'1\t2\x01' is not a valid integer value."},
      {"InactiveEdit", QStringLiteral("\uFF15"),
       QStringLiteral("'\uFF15' is not a valid integer value.")},
      {"InactiveEdit", QStringLiteral("5 \u00B5s\U0001F600"),
       QStringLiteral("'5 \u00B5s\U0001F600' is not a valid integer value.")},
  };
  auto& startStopCheck = Find<QCheckBox>("StartStopCheck");
  auto& activeEdit = Find<QLineEdit>("ActiveEdit");
  auto& inactiveEdit = Find<QLineEdit>("InactiveEdit");
  for (const Row& row : rows) {
    // Cut to 40 characters so that the row of 10,000 digits does not flood a failure report.
    SCOPED_TRACE(row.text.left(40).toStdString());
    // Both edits get good lengths first, so the row's text is the one bad value and the message
    // can be put down to it.
    activeEdit.setText("120");
    inactiveEdit.setText("5");
    Find<QLineEdit>(row.edit).setText(row.text);
    errors.clear();

    Click(startStopCheck);
    EXPECT_THAT(errors, ElementsAre(ShownError{"Brellix", row.message}));
    // A bad length leaves the box set and the edits locked with no countdown running; the user
    // clears the box to get the edits back.
    EXPECT_TRUE(startStopCheck.isChecked());
    EXPECT_FALSE(activeEdit.isEnabled());
    EXPECT_FALSE(inactiveEdit.isEnabled());
    EXPECT_FALSE(Find<QTimer>("StartStopTime").isActive());
    EXPECT_EQ(Find<QLabel>("StartStopLabel").text(), "");

    Click(startStopCheck);
    EXPECT_FALSE(startStopCheck.isChecked());
    EXPECT_TRUE(activeEdit.isEnabled());
    EXPECT_TRUE(inactiveEdit.isEnabled());
    // Clearing the box does not read the lengths again, so the bad text, still in its edit, raises
    // no second error.
    EXPECT_EQ(errors.size(), 1U);
  }
  // The calls are not cleared anywhere in this test, so this covers every row: a bad length is
  // turned down before the board is touched.
  EXPECT_THAT(devices.calls, IsEmpty());
}

}  // namespace
