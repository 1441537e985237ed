#include "display_connection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <atomic>
#include <cstdlib>
#include <string>

#include "form_test.h"

namespace {

using test_support::FormTest;
using test_support::kStopCalls;
using testing::ElementsAreArray;

std::atomic<bool> gDisplayGone{false};

bool DisplayGone() {
  return gDisplayGone;
}

class LostDisplayWatchTest : public FormTest {};

// Qt's X platform may instead end the process itself; generation's exit hook covers that path.
TEST_F(LostDisplayWatchTest, ALostDisplayEndsTheLoopWithStatus1AndOneLineAndGenerationStops) {
  Find<QCheckBox>("GoCheck").setChecked(true);
  devices.calls.clear();
  testing::internal::CaptureStderr();
  {
    const LostDisplayWatch watch("brellix-test", DisplayGone);
    // While the display is there, Qt's messages go on to stderr as ever.
    qWarning("a message before the loss");
    EXPECT_EQ(RunUntilClosed([] { gDisplayGone = true; }), 1);
    // Whatever Qt says from then on, while the program ends, follows no more...
    qWarning("a message after the loss");
  }
  // ...nor once the watch is gone, while the application object, which outlives it, ends.
  qWarning("a message after the watch");
  const char* display = std::getenv("DISPLAY");
  const std::string named = display != nullptr && *display != '\0'
                                ? std::string("DISPLAY=") + display
                                : std::string("DISPLAY is not set");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "a message before the loss\nbrellix-test: the display was lost (" + named + ")\n");
  form.reset();
  EXPECT_THAT(devices.CallsBesidesQueue(), ElementsAreArray(kStopCalls));
}

}  // namespace
