#include "continuous_generation.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <string>
#include <utility>

#include "pulse_code.h"

namespace {

// Output range selected before the engine starts, and the engine's start parameters.
constexpr std::uint32_t kBoardRange = 1;
// The point period in milliseconds, and the depth of the queue.
constexpr double kEnginePointPeriod = 2.5;
constexpr std::int32_t kEngineQueueDepth = 25;
constexpr auto kPointPeriod = std::chrono::duration_cast<std::chrono::nanoseconds>(
    std::chrono::duration<double, std::milli>{kEnginePointPeriod});
// A tick reads the clock before each of its first calls, as many as refill the queue from empty
// twice over, so that a pause anywhere in a tick that tops up or refills it is placed; beyond that
// only before every so many, which places a pause less closely but keeps long ticks cheap.
constexpr std::uint32_t kTimedCalls = 2 * kEngineQueueDepth;

// One output point: channels 0, 1 and 2, all at the same code.
constexpr std::uint32_t kChannelCount = 3;
using ChannelValues = std::array<ChannelValue, kChannelCount>;

ChannelValues AllChannelsAt(std::uint16_t code) {
  return {{{0, code}, {1, code}, {2, code}}};
}

// Holds Busy for the life of one click handling and puts it back on every way out, exceptions
// included.
class BusyScope {
 public:
  explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
  BusyScope(BusyScope&&) = delete;
  BusyScope& operator=(BusyScope&&) = delete;
  ~BusyScope() { busy_ = false; }

 private:
  bool& busy_;
};

// The generation whose engine runs, for the exit hook; null while generation is off. Atomic, as
// exit may be called on any thread.
std::atomic<ContinuousGeneration*> gRunning{nullptr};

void Unhook(ContinuousGeneration* generation) {
  gRunning.compare_exchange_strong(generation, nullptr);
}

}  // namespace

ContinuousGeneration::ContinuousGeneration(DeviceLibrary& devices, controls::Switch& goCheck,
                                           controls::Timer& genTime, controls::Log& logMemo,
                                           gaps::Clock clock)
    : devices_(devices),
      goCheck_(goCheck),
      genTime_(genTime),
      logMemo_(logMemo),
      clock_(std::move(clock)),
      gapWatch_(kPointPeriod, static_cast<std::uint32_t>(kEngineQueueDepth)) {}

ContinuousGeneration::~ContinuousGeneration() {
  Unhook(this);
}

void ContinuousGeneration::GoCheckClick() {
  if (busy_) {
    return;
  }
  const BusyScope busy(busy_);
  if (goCheck_.Checked()) {
    Start();
  } else {
    Stop();
  }
}

void ContinuousGeneration::Start() {
  devices_.AIOUSB_ReloadDeviceLinks();
  deviceIndex_ = devices_.ResolveDeviceIndex(diOnly);
  if (deviceIndex_ == kNoDeviceIndex) {
    // Read the reason before anything else runs on this thread and overwrites it.
    const std::uint32_t reason = devices_.LastOsError();
    goCheck_.SetChecked(false);
    LogError(reason, " using diOnly.");
    return;
  }
  const auto zeros = AllChannelsAt(0);
  devices_.DACMultiDirect(deviceIndex_, zeros.data(), kChannelCount);
  devices_.DACSetBoardRange(deviceIndex_, kBoardRange);
  const std::uint32_t result =
      devices_.Tervox_Start(deviceIndex_, kEnginePointPeriod, kEngineQueueDepth);
  if (result != kTervoxOk) {
    goCheck_.SetChecked(false);
    LogError(result, " from Tervox_Start.");
    return;
  }
  // Registered once, at the first start: the libraries have by then made whatever they keep until
  // the exit, and exit runs the hooks registered last first, so the hook finds them still there.
  [[maybe_unused]] static const bool hooked = std::atexit(StopAtExit) == 0;
  gRunning.store(this);
  gapWatch_.Reset();
  step_ = 1;
  genTime_.SetEnabled(true);
}

void ContinuousGeneration::Stop() {
  Unhook(this);
  genTime_.SetEnabled(false);
  LogLine(gapLines_.Flush(clock_()));
  const std::uint32_t result = StopEngine();
  if (result != kTervoxOk) {
    LogError(result, " from Tervox_Stop.");
  }
}

std::uint32_t ContinuousGeneration::StopEngine() {
  const std::uint32_t result = devices_.Tervox_Stop(deviceIndex_);
  const auto zeros = AllChannelsAt(0);
  devices_.DACMultiDirect(deviceIndex_, zeros.data(), kChannelCount);
  return result;
}

// Only the board is touched: the window and its timers may be half gone, or on another thread.
void ContinuousGeneration::StopAtExit() {
  ContinuousGeneration* running = gRunning.exchange(nullptr);
  if (running != nullptr) {
    running->StopEngine();
  }
}

void ContinuousGeneration::GenTimeTimer() {
  if (!genTime_.Enabled()) {
    return;  // a tick that was pending when the timer was switched off
  }
  auto channelValues = AllChannelsAt(0);
  std::chrono::nanoseconds before{0};
  for (std::uint32_t call = 0;; ++call) {
    const std::uint16_t code = PulseCode(step_);
    for (ChannelValue& value : channelValues) {
      value.Value = code;
    }
    if (call < kTimedCalls || call % kTimedCalls == 0) {
      before = clock_();
    }
    const std::uint32_t result =
        devices_.Tervox_QueueMulti(deviceIndex_, channelValues.data(), kChannelCount);
    if (result == kTervoxQueueFull) {
      // Offered again first on the next tick.
      const std::chrono::nanoseconds after = clock_();
      const std::optional<std::chrono::nanoseconds> gap = gapWatch_.Full(before, after);
      LogLine(gap.has_value() ? gapLines_.Found(after, *gap) : gapLines_.Due(after));
      return;
    }
    if (result != kTervoxOk) {
      // Reported once; clearing the box runs the ordinary stop sequence, so the engine is stopped,
      // the timer disabled and the channels left at code 0. The gaps counted before go first.
      LogLine(gapLines_.Flush(clock_()));
      LogError(result, " from Tervox_QueueMulti.");
      goCheck_.SetChecked(false);
      return;
    }
    ++step_;  // wraps from 255 to 0 on purpose: the pattern repeats every 16 steps
    gapWatch_.Taken();
  }
}

void ContinuousGeneration::LogLine(const std::optional<std::string>& line) {
  if (line.has_value()) {
    logMemo_.AppendLine(*line);
  }
}

void ContinuousGeneration::LogError(std::uint32_t code, const char* suffix) {
  logMemo_.AppendLine("Error " + std::to_string(code) + suffix);
}
