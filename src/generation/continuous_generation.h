// Pulse generation: the Continuous switch (GoCheckClick) that starts and stops the board and the
// wave engine, and the 15 ms top-up (GenTimeTimer) that keeps the engine's queue full with the
// pulse train. Toolkit-free: it sees the window only through the controls interfaces and the
// board only through DeviceLibrary. Everything runs on the window's one thread.
//
// A last safety net stops a running engine should the process end without the window being
// destroyed (a toolkit or a library calling exit, as Qt does when its X connection breaks): from
// the first start on, an exit hook stops the engine of the generation that is on, if any, and puts
// the three channels at code 0. It runs at most once and does nothing when generation is off.
//
// The top-up also notices when the output must have stood still because a tick came too late, and
// says so in the log (gap_watch.h); it reads the monotonic clock it is given once per point.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "controls.h"
#include "device_library.h"
#include "gap_watch.h"

// The top-up timer's interval.
inline constexpr auto kGenInterval = std::chrono::milliseconds{15};

class ContinuousGeneration {
 public:
  ContinuousGeneration(DeviceLibrary& devices, controls::Switch& goCheck, controls::Timer& genTime,
                       controls::Log& logMemo, gaps::Clock clock = gaps::SteadyNow);
  // The exit hook holds this generation's address while it is on.
  ContinuousGeneration(const ContinuousGeneration&) = delete;
  ContinuousGeneration& operator=(const ContinuousGeneration&) = delete;
  ContinuousGeneration(ContinuousGeneration&&) = delete;
  ContinuousGeneration& operator=(ContinuousGeneration&&) = delete;
  // Leaves the board as it is (the window stops generation first) and unhooks from the exit.
  ~ContinuousGeneration();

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
  // Tervox_Stop, then the three channels to code 0 whatever it answered; returns its result.
  std::uint32_t StopEngine();
  static void StopAtExit();
  void LogError(std::uint32_t code, const char* suffix);
  void LogLine(const std::optional<std::string>& line);

  DeviceLibrary& devices_;
  controls::Switch& goCheck_;
  controls::Timer& genTime_;
  controls::Log& logMemo_;
  gaps::Clock clock_;
  gaps::GapWatch gapWatch_;
  gaps::GapLines gapLines_;

  std::uint32_t deviceIndex_ = 0;
  std::uint8_t step_ = 0;
  bool busy_ = false;
};
