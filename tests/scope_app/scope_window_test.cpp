// The scope window on Qt's offscreen platform: it follows a file that grows, within the ~100 ms a
// user expects, and its keys stop, scroll, show the whole trace and run again.
#include "scope_window.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <optional>

#include "pulse_trace.h"

namespace {

using test_support::PulseTrainTrace;

QLabel& StatusLabel(const scope::ScopeWindow& window) {
  return *window.statusBar()->findChild<QLabel*>();
}

// The status line whole, as its tool tip holds it however narrow the window.
QString Status(const scope::ScopeWindow& window) {
  return StatusLabel(window).toolTip();
}

void Append(const QString& path, const std::string& text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::Append));
  file.write(text.data(), static_cast<qint64>(text.size()));
}

TEST(ScopeWindow, FollowsTheFileAndAnswersItsKeys) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath(QStringLiteral("board.trace"));
  scope::ScopeWindow window;
  window.show();
  window.OpenTrace(path);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Status(window).contains("waiting for"); }, 1000));

  Append(path, PulseTrainTrace(400));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Status(window).startsWith("400 points"); }, 1000));
  EXPECT_TRUE(Status(window).endsWith("running, triggered")) << Status(window).toStdString();

  // New lines show with no other prompt than the window's own poll (every 50 ms).
  Append(path, PulseTrainTrace(40, 1000, 400));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Status(window).startsWith("440 points"); }, 1000));

  QWidget* canvas = window.centralWidget();
  QTest::keyClick(canvas, Qt::Key_W);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Status(window).endsWith("stopped"); }, 1000));
  // Its length as it is (from the start at 1 ms to the end of the last slot), not a step's 2 s.
  EXPECT_TRUE(Status(window).contains("showing the whole trace, 1.115 s (200 ms/div)"))
      << Status(window).toStdString();
  // A tenth of the view on: 1.02 times the trace, so that its end is seen.
  QTest::keyClick(canvas, Qt::Key_Right);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return Status(window).contains("showing 0.114730 s + 1.137 s (200 ms/div)"); }, 1000))
      << Status(window).toStdString();
  // Running again; a 2 s sweep finds no complete sweep after a trigger in 1.1 s of trace.
  QTest::keyClick(canvas, Qt::Key_Space);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Status(window).endsWith("· running"); }, 1000))
      << Status(window).toStdString();

  // Truncated and written afresh: read from the start.
  QFile::resize(path, 0);
  Append(path, "5,direct,1,2,3\n");
  EXPECT_TRUE(QTest::qWaitFor([&] { return Status(window).startsWith("0 points"); }, 1000))
      << Status(window).toStdString();
}

// At the window's least width the status line is cut short with an ellipsis, never clipped; wide
// enough, it is whole.
TEST(ScopeWindow, TheStatusLineFitsOrIsCutShortWithAnEllipsis) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path =
      folder.filePath(QStringLiteral("a-trace-with-a-name-longer-than-the-narrowest-window.trace"));
  scope::ScopeWindow window;
  window.show();
  window.OpenTrace(path);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Status(window).endsWith(path); }, 1000));
  const QLabel& label = StatusLabel(window);
  struct Row {
    const char* name;
    int width;
    bool whole;
  };
  // Wide enough for the whole line, and no wider: a real screen holds no window of any width.
  const int wholeWidth = label.fontMetrics().horizontalAdvance(Status(window)) +
                         (window.width() - label.contentsRect().width()) + 16;
  for (const Row& row : {Row{"least width", 1, false}, Row{"wide", wholeWidth, true}}) {
    SCOPED_TRACE(row.name);
    window.resize(row.width, 400);
    ASSERT_TRUE(QTest::qWaitFor([&] { return label.width() <= window.width(); }, 1000));
    QApplication::processEvents();
    EXPECT_LE(label.fontMetrics().horizontalAdvance(label.text()), label.contentsRect().width());
    EXPECT_EQ(label.text() == Status(window), row.whole) << label.text().toStdString();
    if (!row.whole) {
      EXPECT_TRUE(label.text().contains(QChar(0x2026))) << label.text().toStdString();
    }
  }
}

// The state after the figures says what is shown and how to pick another board: of the two, the
// figures give way first.
TEST(ScopeWindow, TheFiguresGiveWayToTheStateWhereTheLineIsCut) {
  const QFontMetrics metrics(QApplication::font());
  const QString figures = QStringLiteral(
      "400 points played, 0 underrun slots, point period 1 ms, showing the whole trace, 1.115 s");
  const QString state = QStringLiteral(
      "live: brellix-test, pid 4242 · 1 other board running (B to "
      "pick)");
  const QString whole = figures + QStringLiteral(" · ") + state;
  const QString ellipsis(QChar(0x2026));
  const int wholeWidth = metrics.horizontalAdvance(whole);
  const int stateWidth = metrics.horizontalAdvance(QStringLiteral(" · ") + state);
  struct Row {
    const char* name;
    int width;
    std::function<bool(const QString&)> expected;
  };
  const Row rows[] = {
      {"room for all", wholeWidth, [&](const QString& text) { return text == whole; }},
      {"room for the state and half the figures", stateWidth + (wholeWidth - stateWidth) / 2,
       [&](const QString& text) {
         return text.startsWith(figures.left(10)) && text.endsWith(ellipsis + " · " + state);
       }},
      {"room for the state and no more", stateWidth + 1,
       [&](const QString& text) { return text == state; }},
      {"no room for the state", stateWidth / 2,
       [&](const QString& text) {
         return text.startsWith(ellipsis) && text.endsWith("(B to pick)");
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString text = scope::ElidedStatus(metrics, figures, state, row.width);
    EXPECT_TRUE(row.expected(text)) << text.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(text), row.width) << text.toStdString();
  }
}

// The window's first place: its usual size where the screen's free area holds it with a ninth to
// spare for a frame, else as much as that allows, never under its least size, centred, its top
// left on the area.
TEST(ScopeWindow, OpensWithinTheScreenAtItsLeastSizeOrMore) {
  const QSize usual(1100, 640);
  const QSize least(480, 373);
  struct Row {
    const char* name;
    QRect available;
    QRect expected;
  };
  const Row rows[] = {
      {"room for the usual size", {0, 0, 1920, 1080}, {410, 220, 1100, 640}},
      {"a panel above, on a second screen", {1920, 32, 1280, 992}, {2010, 208, 1100, 640}},
      // 1280 x 900 at twice the scale.
      {"too small for the usual size", {0, 0, 640, 450}, {35, 25, 569, 400}},
      {"just room for the usual size and its frame", {0, 0, 1238, 720}, {69, 40, 1100, 640}},
      {"too small for the least size", {0, 0, 400, 300}, {0, 0, 480, 373}},
      {"too small for the least size, below a panel", {1920, 32, 400, 300}, {1920, 32, 480, 373}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(scope::FirstGeometry(usual, least, row.available), row.expected);
  }
}

// The key an action of the window is bound to, by the action's text, as the words name keys.
QString KeyOf(const scope::ScopeWindow& window, const QString& action) {
  for (const QAction* candidate : window.findChildren<QAction*>()) {
    if (candidate->text() == action) {
      return candidate->shortcut().toString(QKeySequence::NativeText);
    }
  }
  ADD_FAILURE() << "no action " << action.toStdString();
  return {};
}

// Every text that names a key names the one its control is bound to, so that a key changed leaves
// no text wrong.
TEST(ScopeWindow, TheWordsNameEachKeyAsItIsBound) {
  scope::ScopeWindow window;
  window.show();
  const auto toolTip = [&](const char* name) {
    for (const QWidget* control : window.findChildren<QWidget*>()) {
      if (control->accessibleName() == name ||
          (control->accessibleName().isEmpty() && control->property("text") == name)) {
        return control->toolTip();
      }
    }
    ADD_FAILURE() << "no control " << name;
    return QString();
  };
  struct Row {
    const char* name;
    QString text;
    QStringList keys;  // as the actions of these texts are bound
  };
  const Row rows[] = {
      {"the status line with nothing open", QString(), {KeyOf(window, "Open…")}},
      {"the Board button", toolTip("Board"), {KeyOf(window, "Board")}},
      {"the time per division",
       toolTip("Time per division"),
       {KeyOf(window, "Zoom in"), KeyOf(window, "Zoom out")}},
      {"the trigger's channel",
       toolTip("Trigger channel"),
       {KeyOf(window, "Trigger on DAC 0"), KeyOf(window, "Trigger on DAC 1"),
        KeyOf(window, "Trigger on DAC 2")}},
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Status(window).isEmpty(); }, 1000));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString text = row.text.isNull() ? Status(window) : row.text;
    for (const QString& key : row.keys) {
      ASSERT_FALSE(key.isEmpty());
      // The key whole, as a word: "B" in "(B)", not in "Board".
      const QRegularExpression named(
          QStringLiteral("(^|[ (])%1($|[ ),])").arg(QRegularExpression::escape(key)));
      EXPECT_TRUE(text.contains(named)) << text.toStdString() << " names no " << key.toStdString();
    }
  }
}

#ifdef _WIN32
constexpr char kBoardsBase[] = "LOCALAPPDATA";
#else
constexpr char kBoardsBase[] = "XDG_RUNTIME_DIR";
#endif

// Leaves the scope no boards' folder to look in, within `base`.
void SpoilBoardsFolder(const QTemporaryDir& base) {
#ifdef _WIN32
  Q_UNUSED(base);
  qunsetenv(kBoardsBase);
#else
  // One that others may enter is neither published in nor read from.
  const QString folder = base.filePath(QStringLiteral("brellix-test"));
  ASSERT_TRUE(QDir().mkdir(folder));
  ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadOther | QFile::ExeOther));
#endif
}

// Gives the scope its boards' folder within `base` back.
void MendBoardsFolder(const QTemporaryDir& base) {
#ifdef _WIN32
  qputenv(kBoardsBase, QDir::toNativeSeparators(base.path()).toLocal8Bit());
#else
  ASSERT_TRUE(QFile::setPermissions(base.filePath(QStringLiteral("brellix-test")),
                                    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
#endif
}

// Moving between a trace file and the live boards, the caption, the notice over the picture and the
// status line all speak of what is shown now, never of what was shown before.
TEST(ScopeWindow, SaysWhatItShowsAsItMovesBetweenAFileAndTheBoards) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // The boards' folder within this one, with no board in it.
  const std::optional<QByteArray> base =
      qEnvironmentVariableIsSet(kBoardsBase) ? std::optional(qgetenv(kBoardsBase)) : std::nullopt;
  qputenv(kBoardsBase, QDir::toNativeSeparators(folder.path()).toLocal8Bit());
  const QString path = folder.filePath(QStringLiteral("board.trace"));
  scope::ScopeWindow window;
  window.show();
  const QLabel& notice = *window.centralWidget()->findChild<QLabel*>();
  struct Step {
    const char* name;
    std::function<void()> act;
    const char* caption;
    const char* notice;  // empty: hidden
    QString status;      // how the status line ends
  };
  const QString waiting = QStringLiteral("waiting for ") + path;
  const QString open = KeyOf(window, "Open…");
  const Step steps[] = {
      {"live, no board", [&] { window.FollowBoards(); }, "Brellix Scope — no board",
       "No simulated board is running",
       QStringLiteral(
           "No simulated board is running. Start Brellix Test, or open a trace file (%1).")
           .arg(open)},
      {"a file", [&] { window.OpenTrace(path); }, "Brellix Scope — board.trace", "", waiting},
      {"live, no folder to look in",
       [&] {
         SpoilBoardsFolder(folder);
         window.FollowBoards();
       },
       "Brellix Scope", "cannot look for a running board", QStringLiteral("(%1).").arg(open)},
      {"live, the folder mended",
       [&] {
         MendBoardsFolder(folder);
         window.FollowBoards();
       },
       "Brellix Scope — no board", "No simulated board is running",
       QStringLiteral(
           "No simulated board is running. Start Brellix Test, or open a trace file (Ctrl+O).")},
      {"the file again", [&] { window.OpenTrace(path); }, "Brellix Scope — board.trace", "",
       waiting},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    EXPECT_EQ(window.windowTitle().toStdString(), step.caption);
    EXPECT_EQ(notice.isVisible(), *step.notice != '\0');
    EXPECT_TRUE(notice.text().contains(QString::fromUtf8(step.notice)))
        << notice.text().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Status(window).endsWith(step.status); }, 1000))
        << Status(window).toStdString();
  }
  if (base) {
    qputenv(kBoardsBase, *base);
  } else {
    qunsetenv(kBoardsBase);
  }
}

// Tab goes from the picture through every control of the tool bar and back, and a screen reader,
// through Qt's accessibility interface, hears a name and a role for each.
TEST(ScopeWindow, TabReachesEveryControlAndEachHasANameAndRole) {
  scope::ScopeWindow window;
  // Wide enough for the whole tool bar, also with the offscreen platform's wide stand-in fonts
  // under wine, which would otherwise put its last buttons in the overflow menu.
  window.resize(3000, window.height());
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
#ifdef _WIN32
  constexpr bool kComboBoxNamedByValue = false;
#else
  // Qt names a combo box by its value where AT-SPI reads it, which says what it holds.
  constexpr bool kComboBoxNamedByValue = true;
#endif
  struct Row {
    const char* name;
    QAccessible::Role role;
    const char* value = "";  // a combo box's
  };
  const Row rows[] = {
      {"Open…", QAccessible::Button},
      {"Board", QAccessible::ButtonMenu},
      {"Run", QAccessible::CheckBox},
      {"Time per division", QAccessible::ComboBox, "5 ms/div"},
      {"Trigger", QAccessible::CheckBox},
      {"Trigger channel", QAccessible::ComboBox, "DAC 0"},
      {"Trigger level", QAccessible::SpinBox},
      {"Stacked", QAccessible::CheckBox},
      {"Scroll back", QAccessible::Button},
      {"Scroll on", QAccessible::Button},
      {"Whole", QAccessible::Button},
      {"Newest", QAccessible::Button},
      {"Picture of the output", QAccessible::Client},
  };
  ASSERT_EQ(QApplication::focusWidget(), window.centralWidget());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QAccessibleInterface* control =
        QAccessible::queryAccessibleInterface(QApplication::focusWidget());
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->text(QAccessible::Name).toStdString(),
              kComboBoxNamedByValue && row.role == QAccessible::ComboBox ? row.value : row.name);
    EXPECT_EQ(control->role(), row.role);
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  testing::InitGoogleTest(&argc, argv);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
