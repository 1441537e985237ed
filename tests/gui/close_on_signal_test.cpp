/*
 * Raises each signal in CloseOnSignals::kSignals while a fresh form is shown with its box checked,
 * and expects the window to close, the stop calls to reach the devices and the signal's earlier
 * handler to be back afterwards.
 */
#include "close_on_signal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <csignal>
#include <string>

#include "form_test.h"

namespace gui_test {
namespace {

using testing::ElementsAreArray;

class CloseOnSignalsTest : public FormTest {};

TEST_F(CloseOnSignalsTest, ATerminationSignalClosesTheWindowAsTheUserWould) {
  for (const int signal : CloseOnSignals::kSignals) {
    SCOPED_TRACE(std::string("signal ") + std::to_string(signal));
    ShowNewForm();
    Find<QCheckBox>("GoCheck").setChecked(true);
    // Drops the calls recorded so far, so the comparison after form.reset() covers only what
    // closing causes.
    devices.calls.clear();
    struct sigaction before {};
    ASSERT_EQ(sigaction(signal, nullptr, &before), 0);
    {
      // The inner scope ends closeOnSignals before the form it was given is destroyed and before
      // the handler is read again.
      const CloseOnSignals closeOnSignals(*form);
      EXPECT_EQ(RunUntilClosed([signal] { std::raise(signal); }), 0);
      EXPECT_FALSE(form->isVisible());
    }
    form.reset();
    EXPECT_THAT(devices.CallsBesidesQueue(), ElementsAreArray(kStopCalls));

    struct sigaction after {};
    ASSERT_EQ(sigaction(signal, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
  }
}

}  // namespace
}  // namespace gui_test
