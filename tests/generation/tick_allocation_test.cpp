// A running generation allocates nothing per tick. This binary replaces every global allocation
// function with one that counts, so what the shared board library and the standard library
// allocate is counted too, and then runs many ticks of ContinuousGeneration on a SimulatedBoard.
// The same functions can be made to fail, to show that an allocation failing inside one of the
// libraries' exported calls comes back as the call's answer, never as an exception.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <ostream>
#include <streambuf>

#include "continuous_generation.h"
#include "device_calls.h"
#include "fake_clock.h"
#include "fake_window.h"
#include "last_os_error.h"
#include "process_board.h"
#include "process_environment.h"
#include "simulated_board.h"
#include "simulated_device_library.h"

#if defined(__GNUC__) && !defined(__clang__)
// The replaced operator new takes its memory from malloc and the replaced delete gives it back to
// free; once both are inlined, GCC sees new paired with free and warns, which is wrong here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

std::atomic<std::uint64_t> allocationCount{0};
// While set, every allocation fails: operator new throws std::bad_alloc, its nothrow forms answer
// null.
std::atomic<bool> allocationsFail{false};

std::uint64_t Allocations() {
  return allocationCount.load(std::memory_order_relaxed);
}

void* Allocate(std::size_t size) noexcept {
  if (allocationsFail.load(std::memory_order_relaxed)) {
    return nullptr;
  }
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}

// Over-aligned blocks come from malloc too (Windows has no aligned_alloc): the block is aligned
// inside a larger one, whose address is kept just before it for ReleaseAligned.
void* AllocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
  if (allocationsFail.load(std::memory_order_relaxed)) {
    return nullptr;
  }
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  const auto align = static_cast<std::size_t>(alignment);
  void* outer = std::malloc(size + align + sizeof(void*));
  if (outer == nullptr) {
    return nullptr;
  }
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(outer) + sizeof(void*);
  void* inner = reinterpret_cast<void*>((first + align - 1) & ~(std::uintptr_t{align} - 1));
  static_cast<void**>(inner)[-1] = outer;
  return inner;
}

void ReleaseAligned(void* memory) noexcept {
  if (memory != nullptr) {
    std::free(static_cast<void**>(memory)[-1]);
  }
}

void* AllocateOrThrow(void* memory) {
  if (memory == nullptr) {
    throw std::bad_alloc();
  }
  return memory;
}

}  // namespace

// Every replaceable form, so none falls through to another allocator (a sanitizer's, say) that
// would neither count nor match the free below.
void* operator new(std::size_t size) {
  return AllocateOrThrow(Allocate(size));
}
void* operator new[](std::size_t size) {
  return AllocateOrThrow(Allocate(size));
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(AllocateAligned(size, alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(AllocateAligned(size, alignment));
}
void* operator new(std::size_t size, const std::nothrow_t& /*unused*/) noexcept {
  return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& /*unused*/) noexcept {
  return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment,
                   const std::nothrow_t& /*unused*/) noexcept {
  return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t& /*unused*/) noexcept {
  return AllocateAligned(size, alignment);
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete[](void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t /*unused*/) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t /*unused*/) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::align_val_t /*unused*/) noexcept {
  ReleaseAligned(memory);
}
void operator delete[](void* memory, std::align_val_t /*unused*/) noexcept {
  ReleaseAligned(memory);
}
void operator delete(void* memory, std::size_t /*unused*/, std::align_val_t /*unused*/) noexcept {
  ReleaseAligned(memory);
}
void operator delete[](void* memory, std::size_t /*unused*/, std::align_val_t /*unused*/) noexcept {
  ReleaseAligned(memory);
}
void operator delete(void* memory, const std::nothrow_t& /*unused*/) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t& /*unused*/) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::align_val_t /*unused*/,
                     const std::nothrow_t& /*unused*/) noexcept {
  ReleaseAligned(memory);
}
void operator delete[](void* memory, std::align_val_t /*unused*/,
                       const std::nothrow_t& /*unused*/) noexcept {
  ReleaseAligned(memory);
}

namespace {

using namespace std::chrono_literals;

// A trace stream that counts the bytes written to it and keeps none, so it never grows.
class DiscardingBuffer final : public std::streambuf {
 public:
  std::uint64_t bytes = 0;

 protected:
  int_type overflow(int_type character) override {
    ++bytes;
    return traits_type::not_eof(character);
  }
  std::streamsize xsputn(const char* /*unused*/, std::streamsize count) override {
    bytes += static_cast<std::uint64_t>(count);
    return count;
  }
};

// Points the board has taken so far: those waiting and those played. Reading it calls nothing.
std::uint64_t PointsTaken(const simboard::SimulatedBoard& board) {
  return board.QueueLength() + board.PointsPlayed();
}

TEST(TickAllocationTest, TheCountSeesWhatTheBoardLibraryAllocates) {
#if defined(_WIN32)
  GTEST_SKIP() << "a DLL keeps the operator new it was linked with, so on Windows the count sees "
                  "this program's own allocations only, the handler's among them";
#endif
  test_support::FakeClock clock;
  simboard::SimulatedBoard board(clock.Reader(), [] { return true; });
  const std::uint64_t before = Allocations();
  ASSERT_EQ(board.Tervox_Start(simboard::kBoardIndex, 2.5, 25), kTervoxOk);  // makes its queue
  EXPECT_GE(Allocations() - before, 1U);
}

TEST(TickAllocationTest, ARunningGenerationAllocatesNothingPerTick) {
  test_support::FakeClock clock;
  DiscardingBuffer traceBuffer;
  std::ostream trace(&traceBuffer);
  simboard::SimulatedBoard board(
      clock.Reader(), [] { return true; }, {}, &trace);
  test_support::SimulatedDeviceLibrary devices(board);
  test_support::FakeWindow window(devices);
  const auto tick = [&] {
    clock.Advance(kGenInterval);
    window.generation.GenTimeTimer();
  };

  window.goCheck.Toggle();
  ASSERT_TRUE(board.Running());
  constexpr int kWarmUpTicks = 20;
  for (int i = 0; i < kWarmUpTicks; ++i) {
    tick();
  }

  // Nothing in this loop may allocate but the code under test, so it only counts.
  constexpr int kTicks = 1000;
  const std::uint64_t traceBytesBefore = traceBuffer.bytes;
  int ticksThatQueued = 0;
  const std::uint64_t before = Allocations();
  for (int i = 0; i < kTicks; ++i) {
    const std::uint64_t taken = PointsTaken(board);
    tick();
    if (PointsTaken(board) > taken) {
      ++ticksThatQueued;
    }
  }
  const std::uint64_t allocated = Allocations() - before;

  EXPECT_EQ(allocated, 0U);
  EXPECT_EQ(ticksThatQueued, kTicks);
  EXPECT_GT(traceBuffer.bytes, traceBytesBefore);
  EXPECT_EQ(board.Underruns(), 0U);
  EXPECT_TRUE(window.logMemo.lines.empty());
  window.goCheck.Toggle();
}

// Every allocation fails while one of these lives.
class FailingAllocations {
 public:
  FailingAllocations() { allocationsFail = true; }
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
  FailingAllocations(FailingAllocations&&) = delete;
  FailingAllocations& operator=(FailingAllocations&&) = delete;
  ~FailingAllocations() { allocationsFail = false; }
};

// The process's board, made from these settings at its first call (each test runs in a process of
// its own, a death test's in one re-run from the start).
void SetUpProcessBoard() {
  test_support::SetEnvironment("SIMBOARD_ABSENT", "0");
  test_support::ClearEnvironment("SIMBOARD_FAIL_START");
  test_support::ClearEnvironment("SIMBOARD_FAIL_STOP");
  test_support::ClearEnvironment("SIMBOARD_FAIL_QUEUE");
  // The trace's path and file buffer are what making the board allocates.
  test_support::SetEnvironment("SIMBOARD_TRACE",
                               TRACE_DIRECTORY "/tick_allocation_test_process_board.trace");
}

#if defined(_WIN32)
constexpr const char* kDllKeepsItsOwnNew =
    "a DLL keeps the operator new it was linked with, so its allocations cannot be made to fail "
    "from here";
#endif

TEST(TickAllocationTest, AnAllocationFailingInAnExportedCallIsAnsweredAndLetsTheBoardGoOn) {
#if defined(_WIN32)
  GTEST_SKIP() << kDllKeepsItsOwnNew;
#endif
  SetUpProcessBoard();
  ASSERT_EQ(Tervox_Stop(simboard::kBoardIndex), simboard::kErrorNotRunning);  // makes the board
  std::uint32_t answer = 0;
  {
    const FailingAllocations failing;
    answer = Tervox_Start(simboard::kBoardIndex, 2.5, 25);  // its queue cannot be made
  }
  EXPECT_EQ(answer, simboard::kErrorNotEnoughMemory);
  EXPECT_FALSE(simboard::ProcessBoard().Running());
  // Nothing half done, and the board's lock let go: the next start runs.
  EXPECT_EQ(Tervox_Start(simboard::kBoardIndex, 2.5, 25), kTervoxOk);
  EXPECT_EQ(Tervox_Stop(simboard::kBoardIndex), kTervoxOk);
}

// The board cannot be made: the look-up fails as a look-up does, with the reason in the last
// error, and the next call makes the board after all.
[[noreturn]] void LookUpWhileTheBoardCannotBeMade() {
  std::uint32_t index = 0;
  std::uint32_t reason = 0;
  {
    const FailingAllocations failing;
    index = ResolveDeviceIndex(diOnly);
    reason = os_error::Last();
  }
  const bool failedAsALookUp = index == kNoDeviceIndex && reason == os_error::NoMemory();
  std::exit(failedAsALookUp && ResolveDeviceIndex(diOnly) == simboard::kBoardIndex ? 0 : 1);
}

TEST(TickAllocationTest, AnAllocationFailingAsTheBoardIsMadeFailsTheLookUpAndTheNextCallMakesIt) {
#if defined(_WIN32)
  GTEST_SKIP() << kDllKeepsItsOwnNew;
#endif
  SetUpProcessBoard();
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a process where the board was never made
  EXPECT_EXIT(LookUpWhileTheBoardCannotBeMade(), testing::ExitedWithCode(0), "");
}

}  // namespace
