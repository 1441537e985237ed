// The reference that whole_program.sh measures the program against: a Qt window of the program's
// size, centred as it is, with one 15 ms precise timer whose ticks do nothing. With --text it also
// shows one line of text, so it pays what any window that draws text pays (the font configuration
// and database, shaping and rasterising) and shows how much of the program's cost is that alone.
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <cstring>

namespace {

constexpr int kClientWidth = 256;
constexpr int kClientHeight = 256;
constexpr int kTickMs = 15;

}  // namespace

int main(int argc, char* argv[]) {
  const bool withText = argc > 1 && std::strcmp(argv[1], "--text") == 0;
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("bare-window"));
  window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                         QSize(kClientWidth, kClientHeight),
                                         window.screen()->geometry()));
  if (withText) {
    auto* label = new QLabel(QStringLiteral("Continuous"), &window);
    label->move(8, 8);
  }
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(kTickMs);
  QObject::connect(&tick, &QTimer::timeout, &window, [] {});
  tick.start();
  window.show();
  return QApplication::exec();
}
