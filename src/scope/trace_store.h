// A trace of any length in bounded memory: the newest samples at full resolution in a ring, the
// whole output since the first sample as a min/max summary whose buckets double in width whenever
// they run out, and the newest marks (start, stop, direct writes, underruns) in a ring of their
// own. It answers what a stretch of time looks like per pixel column, and where a rising edge
// last crossed a level.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "board_event.h"

namespace scope {

inline constexpr std::size_t kChannels = 3;
// The board's codes, 0 to kMaxCode on each channel.
using Codes = std::array<std::uint16_t, kChannels>;
using board_output::kMaxCode;

// The output from tUs on: a point played or a direct write.
struct Sample {
  std::int64_t tUs = 0;
  Codes codes{};
};

// A mark of one of the board's events, by its kind, or of where a new run starts.
enum class MarkKind : std::uint8_t {
  Start = static_cast<std::uint8_t>(board_output::EventKind::Start),
  Stop = static_cast<std::uint8_t>(board_output::EventKind::Stop),
  Direct = static_cast<std::uint8_t>(board_output::EventKind::Direct),
  Underrun = static_cast<std::uint8_t>(board_output::EventKind::Underrun),
  Range = static_cast<std::uint8_t>(board_output::EventKind::Range),
  NewRun = board_output::kEvents.size(),
};

struct Mark {
  std::int64_t tUs = 0;
  // Where the mark's stretch ends: after the empty slots of an underrun, else tUs.
  std::int64_t endUs = 0;
  MarkKind kind = MarkKind::Stop;
  // The event's fields: the codes of a direct write, the empty slots of an underrun, the period
  // and depth of a start, the code of a range.
  std::array<std::uint32_t, 3> fields{};
};

// What one pixel column spans: the lowest and highest code each channel held in it. A column
// before the first sample or after the end of the trace holds nothing.
struct ColumnEnvelope {
  bool valid = false;
  Codes min{};
  Codes max{};
};

struct TraceStoreLimits {
  std::size_t samples = std::size_t{1} << 21;  // 87 minutes at 400 points a second, 32 MiB
  std::size_t buckets = std::size_t{1} << 16;  // 1 MiB, a day in buckets of 2.1 s
  std::size_t marks = std::size_t{1} << 18;    // 8 MiB
  std::int64_t firstBucketUs = 1000;
};

// A fixed-capacity ring that drops its oldest entry when full; indexed oldest first.
template <typename T>
class Ring {
 public:
  explicit Ring(std::size_t capacity) : capacity_(capacity) {}
  void Push(const T& value) {
    if (items_.size() < capacity_) {
      items_.push_back(value);
      return;
    }
    items_[head_] = value;
    head_ = (head_ + 1) % capacity_;
    ++dropped_;
  }
  void Clear() {
    items_.clear();
    head_ = 0;
    dropped_ = 0;
  }
  const T& operator[](std::size_t i) const { return items_[(head_ + i) % items_.size()]; }
  std::size_t Size() const { return items_.size(); }
  std::uint64_t Dropped() const { return dropped_; }
  std::size_t MemoryBytes() const { return capacity_ * sizeof(T); }

 private:
  std::size_t capacity_;
  std::vector<T> items_;
  std::size_t head_ = 0;
  std::uint64_t dropped_ = 0;
};

class TraceStore {
 public:
  explicit TraceStore(TraceStoreLimits limits = {});

  // False for an event left out: one of a run that would start past any sensible time.
  bool Add(const board_output::Event& event);
  void Clear();

  bool HasOutput() const { return samples_.Size() > 0; }
  // The codes the outputs hold after the last event (the board keeps them until told otherwise).
  Codes LastCodes() const { return HasOutput() ? samples_[samples_.Size() - 1].codes : Codes{}; }
  // The first and the latest time of any event, on the store's own time line: a run appended to
  // the same file (its clock starts again) continues where the one before ended.
  std::int64_t BeginUs() const { return beginUs_; }
  std::int64_t EndUs() const { return endUs_; }
  std::uint64_t PointsPlayed() const { return pointsPlayed_; }
  std::uint64_t UnderrunSlots() const { return underrunSlots_; }
  std::uint32_t PeriodUs() const { return periodUs_; }
  std::uint64_t Events() const { return events_; }
  std::uint64_t MarksDropped() const { return marks_.Dropped(); }
  std::int64_t BucketUs() const { return bucketUs_; }
  std::size_t MemoryBytes() const;

  // Fills every column of [fromUs, toUs), split evenly between them.
  void Envelope(std::int64_t fromUs, std::int64_t toUs, std::span<ColumnEnvelope> columns) const;
  // The marks that overlap [fromUs, toUs), oldest first.
  std::vector<Mark> MarksIn(std::int64_t fromUs, std::int64_t toUs) const;
  // The latest time in [notBeforeUs, notAfterUs] at which `channel` rose from below `level` to
  // `level` or above, looking back through at most `maxSamples` samples.
  std::optional<std::int64_t> LastRisingEdge(int channel, std::uint16_t level,
                                             std::int64_t notBeforeUs, std::int64_t notAfterUs,
                                             std::size_t maxSamples) const;

 private:
  struct Bucket {
    Codes min{};
    Codes max{};
    bool valid = false;
  };

  void AddSample(std::int64_t tUs, const Codes& codes);
  void AddMark(const Mark& mark);
  void Coarsen();
  std::size_t FirstSampleAfter(std::int64_t tUs) const;
  void EnvelopeFromSamples(std::int64_t fromUs, std::int64_t toUs,
                           std::span<ColumnEnvelope> columns) const;
  void EnvelopeFromBuckets(std::int64_t fromUs, std::int64_t toUs,
                           std::span<ColumnEnvelope> columns) const;

  TraceStoreLimits limits_;
  Ring<Sample> samples_;
  Ring<Mark> marks_;
  std::vector<Bucket> buckets_;
  std::int64_t bucketUs_;
  std::int64_t firstBucket_ = 0;  // the first bucket's start over bucketUs_

  std::int64_t beginUs_ = 0;
  std::int64_t endUs_ = 0;   // the last event's time, or the end of its slot or empty slots
  std::int64_t lastUs_ = 0;  // the last event's time
  std::int64_t offsetUs_ = 0;
  std::uint64_t events_ = 0;
  std::uint64_t pointsPlayed_ = 0;
  std::uint64_t underrunSlots_ = 0;
  std::uint32_t periodUs_ = 0;
};

}  // namespace scope
