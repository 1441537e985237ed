// The seven calls made as the program makes them, by its declarations and through the import
// libraries made from its .def files, into the stand-in pair, which checks on every call that the
// caller's stack is where __stdcall leaves it (call_log.h): each call is made over and over from
// one place, so a caller that declared it with another convention than the library's would find
// its stack moved by the arguments' size each time, and the stand-in would end the test. On 64-bit
// Windows, with its one convention, nothing can drift; it is the 32-bit build that this guards.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <cstdlib>

#include "device_calls.h"
#include "process_environment.h"

namespace {

// Not constants, so that the loops stay loops: each call from one place, round after round.
volatile int rounds = 1000;
volatile std::size_t moves = 3;

TEST(StdcallConventionTest, EveryCallLeavesTheCallersStackWhereItFoundIt) {
  test_support::SetEnvironment("BRELLIX_STANDIN_STACK_CHECK", "1");
  const ChannelValue point[3] = {{0, 1}, {1, 2}, {2, 3}};
  std::uint32_t failed = 0;
  for (int round = 0; round < rounds; ++round) {
    failed += AIOUSB_ReloadDeviceLinks() != 0;
    failed += ResolveDeviceIndex(diOnly) != 0;
    failed += DACSetBoardRange(0, 1) != 0;
    failed += DACMultiDirect(0, point, 3) != 0;
    failed += Tervox_Start(0, 2.5, 25) != kTervoxOk;
    const std::uint32_t queued = Tervox_QueueMulti(0, point, 3);
    failed += queued != kTervoxOk && queued != kTervoxQueueFull;
    failed += Tervox_Stop(0) != kTervoxOk;
  }
  EXPECT_EQ(failed, 0U);
  test_support::ClearEnvironment("BRELLIX_STANDIN_STACK_CHECK");
}

// The check itself: calls from one place that find the caller's stack lower each time, as a caller
// that never pops what a call declared otherwise leaves, end the process, naming the call.
[[noreturn]] void CallWithTheStackMovingEachTime() {
  for (std::size_t round = 1; round <= moves; ++round) {
    // Left on the stack until the function returns, each a little lower than the one before.
    static_cast<volatile char*>(alloca(16 * round))[0] = 0;
    Tervox_Stop(0);
  }
  std::exit(0);
}

TEST(StdcallConventionTest, AStackThatMovedBetweenCallsFromOnePlaceEndsTheProcess) {
  test_support::SetEnvironment("BRELLIX_STANDIN_STACK_CHECK", "1");
  EXPECT_DEATH(CallWithTheStackMovingEachTime(),
               "stand-in: Tervox_Stop found its caller's stack -\\d+ bytes from where it was");
  test_support::ClearEnvironment("BRELLIX_STANDIN_STACK_CHECK");
}

}  // namespace
