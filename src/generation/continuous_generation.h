// Pulse generation: the Continuous switch (GoCheckClick) that starts and stops the board and the
// wave engine, and the 15 ms top-up (GenTimeTimer) that keeps the engine's queue full with the
// pulse train. Toolkit-free: it sees the window only through the controls interfaces and the
// board only through DeviceLibrary. Everything runs on the window's one thread.
#pragma once

#include <chrono>
#include <cstdint>

#include "controls.h"
#include "device_library.h"

// The top-up timer's interval.
inline constexpr auto kGenInterval = std::chrono::milliseconds{15};

class ContinuousGeneration {
 public:
  ContinuousGeneration(DeviceLibrary& devices, controls::Switch& goCheck, controls::Timer& genTime,
                       controls::Log& logMemo);

  // Click handling of the Continuous box: starts generation when the box has become set, stops it
  // when the box has become clear. Does nothing while Busy.
  void GoCheckClick();
  // Tick of GenTime: offers points to the engine until it answers that its queue is full.
  void GenTimeTimer();

  [[nodiscard]] std::uint32_t DeviceIndex() const { return deviceIndex_; }
  [[nodiscard]] std::uint8_t Step() const { return step_; }
  [[nodiscard]] bool Busy() const { return busy_; }
  // Holds or releases the re-entry guard: while Busy, changing GoCheck changes only the box.
  void SetBusy(bool busy) { busy_ = busy; }

 private:
  void Start();
  void Stop();
  void LogError(std::uint32_t code, const char* suffix);

  DeviceLibrary& devices_;
  controls::Switch& goCheck_;
  controls::Timer& genTime_;
  controls::Log& logMemo_;

  std::uint32_t deviceIndex_ = 0;
  std::uint8_t step_ = 0;
  bool busy_ = false;
};
