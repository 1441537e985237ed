// What the window draws, read back from the screen on the platform it runs on (X11 under Xvfb, and
// Windows' own under wine), not from Qt's offscreen painting: each edit shows its text, every line
// the program writes is whole beside its time, and the strip shows its words. Ink is any pixel
// that stands out from the colour that fills the area around it. Each picture read is left in the
// working folder as <case>.png.
#include <gmock/gmock.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPixmap>
#include <QRgb>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "form_test.h"
#include "gap_watch.h"
#include "log_pane.h"

namespace {

using logpane::LogPane;
using std::chrono::milliseconds;
using test_support::FormTest;

// The columns of `area` of `image` that hold ink, as [first, last]; nothing where none do.
struct Span {
  int first;
  int last;
  [[nodiscard]] int Width() const { return last - first + 1; }
};

QRgb Fill(const QImage& image, const QRect& area) {
  QMap<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      ++counts[image.pixel(x, y)];
    }
  }
  QRgb fill = 0;
  int most = -1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    if (it.value() > most) {
      most = it.value();
      fill = it.key();
    }
  }
  return fill;
}

bool Ink(QRgb pixel, QRgb fill) {
  constexpr int kStandsOut = 96;
  return std::abs(qRed(pixel) - qRed(fill)) + std::abs(qGreen(pixel) - qGreen(fill)) +
             std::abs(qBlue(pixel) - qBlue(fill)) >
         kStandsOut;
}

std::optional<Span> InkColumns(const QImage& image, const QRect& area) {
  const QRect inside = area.intersected(image.rect());
  const QRgb fill = Fill(image, inside);
  std::optional<Span> span;
  for (int x = inside.left(); x <= inside.right(); ++x) {
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
      if (Ink(image.pixel(x, y), fill)) {
        span = span ? Span{span->first, x} : Span{x, x};
        break;
      }
    }
  }
  return span;
}

// The window as the screen shows it, once two looks a moment apart agree.
QImage Grab(QWidget& window) {
  QImage last;
  const QDeadlineTimer deadline(std::chrono::seconds{20});
  while (!deadline.hasExpired()) {
    QTest::qWait(100);
    QImage now =
        window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    if (!now.isNull() && now == last) {
      // Left in the working folder, to be looked at.
      now.save(QString::fromStdString(
          std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png"));
      return now;
    }
    last = std::move(now);
  }
  ADD_FAILURE() << "the window's picture did not settle";
  return last;
}

QRect InWindow(const QWidget& widget, const QRect& rect) {
  return QRect(widget.mapTo(widget.window(), rect.topLeft()), rect.size());
}

class WindowDrawnTest : public FormTest {
 protected:
  void SetUp() override {
    const QString platform = QGuiApplication::platformName();
    ASSERT_TRUE(platform == "xcb" || platform == "windows")
        << "what is drawn is read from a real screen, not from " << platform.toStdString();
    // A cursor that blinks would never let the picture settle.
    QApplication::setCursorFlashTime(0);
    devices.simulatedBoard = true;
    FormTest::SetUp();
  }

  // The columns of an edit's text as drawn, inside its frame.
  std::optional<Span> EditInk(const QImage& image, const QLineEdit& edit) const {
    const int frame = 3;
    return InkColumns(image, InWindow(edit, edit.rect().adjusted(frame, frame, -frame, -frame)));
  }
};

TEST_F(WindowDrawnTest, EachEditShowsItsTextAndWhatIsTyped) {
  auto& activeEdit = Find<QLineEdit>("ActiveEdit");
  auto& inactiveEdit = Find<QLineEdit>("InactiveEdit");
  QImage image = Grab(*form);
  for (QLineEdit* edit : {&activeEdit, &inactiveEdit}) {
    SCOPED_TRACE(edit->objectName().toStdString());
    const int advance = edit->fontMetrics().horizontalAdvance(edit->text());
    const std::optional<Span> ink = EditInk(image, *edit);
    ASSERT_TRUE(ink.has_value()) << "the edit shows no text";
    EXPECT_GE(ink->Width(), advance / 2);
    EXPECT_LE(ink->Width(), advance + 2);
  }

  // Typed at the end, a digit draws more ink after what was there.
  const std::optional<Span> before = EditInk(image, activeEdit);
  ASSERT_TRUE(before.has_value());
  activeEdit.setFocus();
  QTest::keyClick(&activeEdit, Qt::Key_End);
  QTest::keyClicks(&activeEdit, QStringLiteral("7"));
  ASSERT_EQ(activeEdit.text(), "1207");
  image = Grab(*form);
  const std::optional<Span> after = EditInk(image, activeEdit);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->first, before->first);
  EXPECT_GE(after->last - before->last, activeEdit.fontMetrics().horizontalAdvance('7') / 2);
}

TEST_F(WindowDrawnTest, EveryLineTheProgramWritesIsWholeBesideItsTime) {
  gaps::GapLines gapLines;
  const auto first = gapLines.Found(std::chrono::seconds{1}, milliseconds{633});
  for (int gap = 0; gap < 12; ++gap) {
    static_cast<void>(gapLines.Found(std::chrono::seconds{2}, milliseconds{2028}));
  }
  const auto counted = gapLines.Flush(std::chrono::seconds{3});
  ASSERT_TRUE(first.has_value() && counted.has_value());
  // What the program writes, with the numbers a bench sees.
  const std::vector<std::string> lines = {
      "Error 1167 using diOnly.",
      "Error 31 from Tervox_Start.",
      "Error 31 from Tervox_QueueMulti.",
      "Error 31 from Tervox_Stop.",
      *first,
      *counted,
  };
  auto& log = Find<LogPane>("LogMemo");
  for (const std::string& line : lines) {
    log.AppendLine(QString::fromStdString(line));
  }
  QTRY_COMPARE(log.document()->blockCount(), static_cast<int>(lines.size()));
  EXPECT_EQ(log.horizontalScrollBar()->maximum(), 0) << "a line reaches out of sight";

  const QImage image = Grab(*form);
  QWidget& viewport = *log.viewport();
  const QRect text = InWindow(viewport, viewport.rect());
  // The gutter: from inside the pane's frame to the text.
  const int paneLeft = log.mapTo(form.get(), QPoint(log.frameWidth(), 0)).x();
  for (int row = 0; row < static_cast<int>(lines.size()); ++row) {
    SCOPED_TRACE(lines[static_cast<std::size_t>(row)]);
    const QRect line = log.cursorRect(QTextCursor(log.document()->findBlockByNumber(row)));
    const int top = viewport.mapTo(form.get(), QPoint(0, line.top())).y();
    const QRect band(paneLeft, top, text.right() - paneLeft + 1, line.height());
    ASSERT_TRUE(text.contains(QPoint(text.left(), band.bottom())))
        << "the line is below the pane's visible part";
    const std::optional<Span> words =
        InkColumns(image, QRect(text.left(), band.top(), text.width(), band.height()));
    const std::optional<Span> time =
        InkColumns(image, QRect(paneLeft, band.top(), text.left() - paneLeft, band.height()));
    ASSERT_TRUE(words.has_value()) << "the line is not drawn";
    ASSERT_TRUE(time.has_value()) << "the line's time is not drawn";
    // Whole: it ends short of the pane's right edge, and takes as much room as its text.
    const int advance =
        log.fontMetrics().horizontalAdvance(QString::fromStdString(lines[std::size_t(row)]));
    EXPECT_LT(words->last, text.right());
    EXPECT_GE(words->Width(), advance - 4);
    // The time stands apart from the text and inside the pane.
    EXPECT_GT(time->first, paneLeft);
    EXPECT_LT(time->last, words->first);
  }
}

TEST_F(WindowDrawnTest, TheStripShowsItsWordsWhole) {
  auto& strip = Find<QLabel>("SimulatedBoardLabel");
  const QImage image = Grab(*form);
  const QRect area = InWindow(strip, strip.rect());
  // Amber, as a warning reads.
  const QRgb fill = Fill(image, area);
  EXPECT_GT(qRed(fill), 200);
  EXPECT_LT(qBlue(fill), 120);
  const std::optional<Span> words = InkColumns(image, area);
  ASSERT_TRUE(words.has_value()) << "the strip shows no words";
  EXPECT_GT(words->first, area.left());
  EXPECT_LT(words->last, area.right());
  EXPECT_GE(words->Width(), strip.fontMetrics().horizontalAdvance(strip.text()) - 4);
}

}  // namespace
