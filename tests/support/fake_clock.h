// A clock that stands still until the test moves it, for anything that takes an injected clock
// returning the time since its origin.
#pragma once

#include <chrono>
#include <functional>

namespace test_support {

struct FakeClock {
  std::chrono::nanoseconds now{0};

  void Advance(std::chrono::nanoseconds by) { now += by; }
  // A reader of this clock; the clock must outlive it.
  [[nodiscard]] std::function<std::chrono::nanoseconds()> Reader() {
    return [this] { return now; };
  }
};

}  // namespace test_support
