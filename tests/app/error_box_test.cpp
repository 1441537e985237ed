#include "error_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <functional>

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

TEST(ErrorBoxTextWidthsTest, ALongTextWrapsAt500PxOrAtHalfANarrowerScreen) {
  struct Row {
    int screenWidth;
    int besideText;
    int soft;
    int hard;
  };
  const Row rows[] = {
      {1920, 100, 500, 1000},  // a wide screen: the fixed limits
      {1000, 100, 500, 900},   // half the screen is 500 itself
      {999, 100, 499, 899},    // narrower than 1,000 px: half the screen, rounded down
      {800, 100, 400, 700},    // the offscreen platform's screen
      {640, 60, 320, 580},
      {300, 200, 100, 100},  // less room beside the icon than half the screen: that room
      {1, 100, 1, 1},        // never narrower than a pixel
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message()
                 << row.screenWidth << " px screen, " << row.besideText << " px beside the text");
    const ErrorBoxTextWidths widths = ErrorBoxTextWidthsFor(row.screenWidth, row.besideText);
    EXPECT_EQ(widths.soft, row.soft);
    EXPECT_EQ(widths.hard, row.hard);
  }
}

// Shows the box with `text` and has `inspect` run inside its loop on the box, which it then
// dismisses with the Return key as a user would; fails when no box comes up or it stays open.
void ShowAndInspect(const QString& text, const std::function<void(QDialog&)>& inspect) {
  bool inspected = false;
  QTimer::singleShot(0, QCoreApplication::instance(), [&] {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    inspect(*box);
    inspected = true;
    QTest::keyClick(box, Qt::Key_Return);
    if (box->isVisible()) {
      ADD_FAILURE() << "Return left the box open";
      box->reject();
    }
  });
  ShowCriticalBox("Brellix", text);
  EXPECT_TRUE(inspected);
}

const QTextEdit* Message(const QDialog& box) {
  return box.findChild<QTextEdit*>("message");
}

// The message is one paragraph; its lines as laid out in the pane.
int LinesShown(const QTextEdit& message) {
  return message.document()->firstBlock().layout()->lineCount();
}

TEST(ShowCriticalBoxTest, ShowsTheTitleCriticalIconTextAndAnOkButton) {
  // Short in any font: a whole message such as "'x' is not a valid integer value." is wider than
  // the 400 px that half the offscreen screen allows where wide fonts stand in (wine's), and wraps.
  const QString text = "'x' is not valid.";
  ShowAndInspect(text, [&](QDialog& box) {
    EXPECT_EQ(box.windowTitle(), "Brellix");
    const auto* icon = box.findChild<QLabel*>("icon");
    ASSERT_NE(icon, nullptr);
    const QImage expected =
        box.style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32).toImage();
    EXPECT_EQ(icon->pixmap().toImage().scaled(32, 32), expected.scaled(32, 32));
    const auto* buttons = box.findChild<QDialogButtonBox*>("buttons");
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->standardButtons(), QDialogButtonBox::Ok);
    const QTextEdit* message = Message(box);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->toPlainText(), text);
    EXPECT_TRUE(message->isReadOnly());
    // Short enough for one line: no wrapping, no scroll bar.
    EXPECT_EQ(LinesShown(*message), 1);
    EXPECT_EQ(message->verticalScrollBar()->maximum(), 0);

    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
  });
}

TEST(ShowCriticalBoxTest, MarkupInTheTextIsShownAsTypedNeverAsRichText) {
  const QString texts[] = {
      "'<b>9</b>' is not a valid integer value.",
      "'<img src=\"/nonexistent/picture.png\">' is not a valid integer value.",
      "'&amp; &lt;' is not a valid integer value.",
      "'<!DOCTYPE html><html><body><h1>1</h1></body></html>' is not a valid integer value.",
  };
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    ShowAndInspect(text, [&](QDialog& box) {
      const QTextEdit* message = Message(box);
      ASSERT_NE(message, nullptr);
      // Rich text would keep only what the markup shows: "'9' is ...".
      EXPECT_EQ(message->document()->toPlainText(), text);
    });
  }
}

TEST(ShowCriticalBoxTest, ALongTextWrapsWithinTheScreenAndShowsWhole) {
  struct Row {
    const char* name;
    QString text;
    bool fitsTheScreen;  // else the rest is reached by scrolling
  };
  const QString digits400(400, u'9');
  const QString digits10000(10000, u'9');
  const Row rows[] = {
      {"400 digits", "'" + digits400 + "' is not a valid integer value.", true},
      {"words", QString("'1 2 3 4 5 6 7 8 9' is not a valid integer value. ").repeated(20), true},
      {"10000 digits", "'" + digits10000 + "' is not a valid integer value.", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ShowAndInspect(row.text, [&](QDialog& box) {
      const QRect screen = box.screen()->availableGeometry();
      EXPECT_TRUE(screen.contains(box.frameGeometry()))
          << "box at " << box.frameGeometry().x() << "," << box.frameGeometry().y() << " "
          << box.frameGeometry().width() << "x" << box.frameGeometry().height();
      ASSERT_NE(Message(box), nullptr);
      const QTextEdit& message = *Message(box);
      EXPECT_EQ(message.toPlainText(), row.text);
      EXPECT_GT(LinesShown(message), 1);
      // Wrapped inside the pane: nothing runs off its right edge.
      EXPECT_LE(message.document()->idealWidth(), message.viewport()->width());
      EXPECT_EQ(message.horizontalScrollBar()->maximum(), 0);
      if (row.fitsTheScreen) {
        // Wrapped at half the offscreen platform's screen, which is narrower than 1,000 px.
        ASSERT_LT(screen.width(), 1000);
        EXPECT_LE(message.width(), screen.width() / 2);
        EXPECT_EQ(message.verticalScrollBar()->maximum(), 0);
        EXPECT_LE(message.document()->size().height(), message.viewport()->height());
      } else {
        // Wider than the soft limit of half the screen before it scrolls.
        EXPECT_GT(box.width(), screen.width() * 3 / 4);
        EXPECT_TRUE(message.verticalScrollBar()->isVisible());
        EXPECT_GT(message.verticalScrollBar()->maximum(), 0);
      }
    });
  }
}

}  // namespace
