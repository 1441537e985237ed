// A running generation allocates nothing per tick. This binary replaces every global allocation
// function with one that counts, so what the shared board library and the standard library
// allocate is counted too, and then runs many ticks of ContinuousGeneration on a SimulatedBoard.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <ostream>
#include <streambuf>

#include "continuous_generation.h"
#include "fake_clock.h"
#include "fake_window.h"
#include "simulated_board.h"
#include "simulated_device_library.h"

#if defined(__GNUC__) && !defined(__clang__)
// The replaced operator new takes its memory from malloc and the replaced delete gives it back to
// free; once both are inlined, GCC sees new paired with free and warns, which is wrong here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

std::atomic<std::uint64_t> allocationCount{0};

std::uint64_t Allocations() {
  return allocationCount.load(std::memory_order_relaxed);
}

void* Allocate(std::size_t size) noexcept {
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}

// Over-aligned blocks come from malloc too (Windows has no aligned_alloc): the block is aligned
// inside a larger one, whose address is kept just before it for ReleaseAligned.
void* AllocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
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
  fakes::FakeClock clock;
  simboard::SimulatedBoard board(clock.Reader(), [] { return true; });
  const std::uint64_t before = Allocations();
  ASSERT_EQ(board.Tervox_Start(simboard::kBoardIndex, 2.5, 25), kTervoxOk);  // makes its queue
  EXPECT_GE(Allocations() - before, 1U);
}

TEST(TickAllocationTest, ARunningGenerationAllocatesNothingPerTick) {
  fakes::FakeClock clock;
  DiscardingBuffer traceBuffer;
  std::ostream trace(&traceBuffer);
  simboard::SimulatedBoard board(
      clock.Reader(), [] { return true; }, {}, &trace);
  fakes::SimulatedDeviceLibrary devices(board);
  fakes::FakeWindow window(devices);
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

}  // namespace
