#include "simulated_board.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "last_os_error.h"

namespace simboard {

using std::chrono::microseconds;
using std::chrono::nanoseconds;

SimulatedBoard::SimulatedBoard(Clock clock, AttachmentProbe attached, Faults faults,
                               std::ostream* trace, live::RingWriter* live)
    : clock_(std::move(clock)),
      probe_(std::move(attached)),
      faults_(faults),
      trace_(trace, live),
      attached_(probe_()) {}

SimulatedBoard::~SimulatedBoard() {
  PlayDue();
  CloseUnderrunRun();
  trace_.Flush(lastNow_);
}

template <typename Work>
std::uint32_t SimulatedBoard::Call(Work work) {
  const nanoseconds now = Advance();
  const std::uint32_t answer = work(now);
  trace_.EndCall(now);
  return answer;
}

std::uint32_t SimulatedBoard::AIOUSB_ReloadDeviceLinks() {
  return Call([&](nanoseconds now) -> std::uint32_t {
    attached_ = probe_();
    if (!attached_ && running_) {
      EndOutput(now);  // a board that is gone plays nothing more
    }
    return 0;
  });
}

std::uint32_t SimulatedBoard::ResolveDeviceIndex(std::uint32_t pseudoIndex) {
  const std::uint32_t index = Call([&](nanoseconds /*now*/) {
    return attached_ && (pseudoIndex == diOnly || pseudoIndex == kBoardIndex) ? kBoardIndex
                                                                              : kNoDeviceIndex;
  });
  if (index == kNoDeviceIndex) {
    // Set last, so that nothing done before (the trace's writes) overwrites it.
    os_error::SetLast(os_error::NoDevice());
  }
  return index;
}

std::uint32_t SimulatedBoard::DACMultiDirect(std::uint32_t deviceIndex, const ChannelValue* values,
                                             std::uint32_t count) {
  return Call([&](nanoseconds now) -> std::uint32_t {
    if (!IsBoard(deviceIndex)) {
      return kErrorInvalidHandle;
    }
    Point point;
    if (const std::uint32_t error = ReadPoint(values, count, point); error != kTervoxOk) {
      return error;
    }
    Apply(point);
    CloseUnderrunRun();
    trace_.Direct(now, outputs_[0], outputs_[1], outputs_[2]);
    return 0;
  });
}

std::uint32_t SimulatedBoard::DACSetBoardRange(std::uint32_t deviceIndex, std::uint32_t rangeCode) {
  return Call([&](nanoseconds now) -> std::uint32_t {
    if (!IsBoard(deviceIndex)) {
      return kErrorInvalidHandle;
    }
    if (rangeCode >= kRangeCount) {
      return kErrorInvalidParameter;
    }
    range_ = rangeCode;
    CloseUnderrunRun();
    trace_.Range(now, rangeCode);
    return 0;
  });
}

std::uint32_t SimulatedBoard::Tervox_Start(std::uint32_t deviceIndex, double pointPeriod,
                                           std::int32_t queueDepth) {
  return Call([&](nanoseconds now) -> std::uint32_t {
    if (faults_.start) {
      return *faults_.start;
    }
    if (!IsBoard(deviceIndex)) {
      return kErrorInvalidHandle;
    }
    if (running_) {
      return kErrorBusy;
    }
    // The engine's clock counts whole microseconds. The comparisons turn NaN away too.
    const double periodUs = std::round(pointPeriod * 1000.0);
    if (!(periodUs >= static_cast<double>(kMinPointPeriod.count()) &&
          periodUs <= static_cast<double>(kMaxPointPeriod.count()))) {
      return kErrorInvalidParameter;
    }
    if (queueDepth < 1 || queueDepth > kMaxQueueDepth) {
      return kErrorInvalidParameter;
    }
    const microseconds period{static_cast<microseconds::rep>(periodUs)};
    period_ = period;
    queue_.assign(static_cast<std::size_t>(queueDepth), Point{});
    head_ = 0;
    length_ = 0;
    queueCalls_ = 0;
    nextSlot_ = 0;
    fed_ = false;
    foundFull_ = false;
    running_ = true;
    trace_.Start(now, period, static_cast<std::uint32_t>(queueDepth));
    return 0;
  });
}

std::uint32_t SimulatedBoard::Tervox_QueueMulti(std::uint32_t deviceIndex,
                                                const ChannelValue* values, std::uint32_t count) {
  return Call([&](nanoseconds now) -> std::uint32_t {
    ++queueCalls_;
    if (faults_.queue && (faults_.queueCall == 0 || queueCalls_ == faults_.queueCall)) {
      return *faults_.queue;
    }
    if (!IsBoard(deviceIndex)) {
      return kErrorInvalidHandle;
    }
    if (!running_) {
      return kErrorNotRunning;
    }
    Point point;
    if (const std::uint32_t error = ReadPoint(values, count, point); error != kTervoxOk) {
      return error;
    }
    if (length_ == queue_.size()) {
      foundFull_ = true;
      return kTervoxQueueFull;
    }
    if (!fed_ || foundFull_) {
      // A top-up begins: the first point since the start, or since the queue was last found full.
      CloseUnderrunRun();
      trace_.TopUp(now, length_);
      foundFull_ = false;
    }
    if (!fed_) {
      // Slots fall from the first point on: an engine not fed yet is waiting, not starving.
      fed_ = true;
      firstSlot_ = now;
    }
    std::size_t tail = head_ + length_;
    if (tail >= queue_.size()) {
      tail -= queue_.size();
    }
    queue_[tail] = point;
    ++length_;
    return 0;
  });
}

std::uint32_t SimulatedBoard::Tervox_Stop(std::uint32_t deviceIndex) {
  return Call([&](nanoseconds now) -> std::uint32_t {
    std::uint32_t result = kTervoxOk;
    if (!IsBoard(deviceIndex)) {
      result = kErrorInvalidHandle;
    } else if (!running_) {
      result = kErrorNotRunning;
    } else {
      EndOutput(now);
    }
    return faults_.stop.value_or(result);
  });
}

void SimulatedBoard::PlayDue() {
  Call([](nanoseconds /*now*/) { return kTervoxOk; });
}

nanoseconds SimulatedBoard::Advance() {
  lastNow_ = std::max(lastNow_, clock_());
  PlayUntil(lastNow_);
  return lastNow_;
}

void SimulatedBoard::PlayUntil(nanoseconds now) {
  // Between two slots, as most calls of a top-up fall, nothing is due: no division needed.
  if (!running_ || !fed_ || now < SlotTime(nextSlot_)) {
    return;
  }
  // Slots 0 up to (not including) `due` have fallen due by now.
  const std::int64_t due = (now - firstSlot_) / period_ + 1;
  while (nextSlot_ < due && length_ > 0) {
    CloseUnderrunRun();
    Apply(queue_[head_]);
    head_ = head_ + 1 == queue_.size() ? 0 : head_ + 1;
    --length_;
    trace_.Point(SlotTime(nextSlot_), outputs_[0], outputs_[1], outputs_[2]);
    ++pointsPlayed_;
    ++nextSlot_;
  }
  if (nextSlot_ < due) {
    // The queue is empty for all the rest: counted at once, so a long silence costs no loop.
    if (emptyRun_ == 0) {
      emptyRunAt_ = SlotTime(nextSlot_);
    }
    const auto empty = static_cast<std::uint64_t>(due - nextSlot_);
    emptyRun_ += empty;
    underruns_ += empty;
    nextSlot_ = due;
  }
}

// A run of empty slots is written once it ends, or before any other event, so that the trace
// stays in time order.
void SimulatedBoard::CloseUnderrunRun() {
  if (emptyRun_ == 0) {
    return;
  }
  trace_.Underrun(emptyRunAt_, emptyRun_);
  emptyRun_ = 0;
}

void SimulatedBoard::EndOutput(nanoseconds now) {
  CloseUnderrunRun();
  length_ = 0;
  running_ = false;
  fed_ = false;
  trace_.Stop(now);
}

void SimulatedBoard::Apply(const Point& point) {
  for (std::uint16_t channel = 0; channel < kChannelCount; ++channel) {
    if ((point.channels & (1U << channel)) != 0) {
      outputs_[channel] = point.codes[channel];
    }
  }
}

std::uint32_t SimulatedBoard::ReadPoint(const ChannelValue* values, std::uint32_t count,
                                        Point& point) {
  if (values == nullptr) {
    return kErrorInvalidAddress;
  }
  if (count == 0 || count > kChannelCount) {
    return kErrorInvalidParameter;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    const ChannelValue& value = values[i];
    if (value.Channel >= kChannelCount) {
      return kErrorBadChannel;
    }
    point.codes[value.Channel] = value.Value;  // a channel listed twice takes its later code
    point.channels = static_cast<std::uint8_t>(point.channels | (1U << value.Channel));
  }
  return kTervoxOk;
}

bool SimulatedBoard::IsBoard(std::uint32_t deviceIndex) const {
  return attached_ && deviceIndex == kBoardIndex;
}

nanoseconds SimulatedBoard::SlotTime(std::int64_t slot) const {
  return firstSlot_ + slot * period_;
}

}  // namespace simboard
