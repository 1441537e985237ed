#include "trace_store.h"

#include <algorithm>
#include <cmath>

namespace scope {
namespace {

using board_output::EventKind;

void Merge(Codes& min, Codes& max, const Codes& low, const Codes& high) {
  for (std::size_t c = 0; c < kChannels; ++c) {
    min[c] = std::min(min[c], low[c]);
    max[c] = std::max(max[c], high[c]);
  }
}

void Widen(ColumnEnvelope& column, const Codes& codes) {
  if (!column.valid) {
    column = {true, codes, codes};
    return;
  }
  Merge(column.min, column.max, codes, codes);
}

Codes CodesOf(const board_output::Event& event) {
  return {static_cast<std::uint16_t>(event.fields[0]), static_cast<std::uint16_t>(event.fields[1]),
          static_cast<std::uint16_t>(event.fields[2])};
}

// The start of column `column` of `count` over [fromUs, toUs).
std::int64_t ColumnStart(std::int64_t fromUs, std::int64_t toUs, std::size_t column,
                         std::size_t count) {
  const double share = static_cast<double>(column) / static_cast<double>(count);
  return fromUs + std::llround(static_cast<double>(toUs - fromUs) * share);
}

constexpr std::int64_t kBucketsPerColumn = 4;
// Lines carry times up to 2^62 us; a new run is laid after the last only while that keeps every
// time, and the end of any underrun after it, clear of overflow.
constexpr std::int64_t kLastRunStartUs = std::int64_t{1} << 61;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - (a % b != 0 && a < 0);
}

}  // namespace

TraceStore::TraceStore(TraceStoreLimits limits)
    : limits_(limits),
      samples_(limits.samples),
      marks_(limits.marks),
      bucketUs_(limits.firstBucketUs) {
  buckets_.reserve(limits_.buckets);
}

void TraceStore::Clear() {
  *this = TraceStore(limits_);
}

std::size_t TraceStore::MemoryBytes() const {
  return sizeof(*this) + samples_.MemoryBytes() + marks_.MemoryBytes() +
         buckets_.capacity() * sizeof(Bucket);
}

bool TraceStore::Add(const board_output::Event& event) {
  // Each run of the board counts from its own load, so a run appended to a file starts again
  // near zero; it is laid after the one before rather than on top of it.
  std::int64_t tUs = event.tUs + offsetUs_;
  const bool newRun = events_ > 0 && tUs < lastUs_;
  if (newRun && endUs_ > kLastRunStartUs) {
    return false;
  }
  if (newRun) {
    offsetUs_ += endUs_ - tUs;
    tUs = endUs_;
    AddMark({tUs, tUs, MarkKind::NewRun, {}});
  }
  if (events_ == 0) {
    beginUs_ = tUs;
  }
  ++events_;
  lastUs_ = tUs;
  endUs_ = std::max(endUs_, tUs);

  switch (event.kind) {
    case EventKind::Point:
      ++pointsPlayed_;
      AddSample(tUs, CodesOf(event));
      // A point holds its slot.
      endUs_ = std::max(endUs_, tUs + periodUs_);
      break;
    case EventKind::Direct:
      AddSample(tUs, CodesOf(event));
      AddMark({tUs, tUs, MarkKind::Direct, event.fields});
      break;
    case EventKind::Start:
      periodUs_ = event.fields[0];
      AddMark({tUs, tUs, MarkKind::Start, event.fields});
      break;
    case EventKind::Underrun: {
      underrunSlots_ += event.fields[0];
      const auto slotsUs = static_cast<std::int64_t>(event.fields[0]) * periodUs_;
      AddMark({tUs, tUs + slotsUs, MarkKind::Underrun, event.fields});
      // The empty slots held the output; the trace has reached their end.
      endUs_ = std::max(endUs_, tUs + slotsUs);
      break;
    }
    case EventKind::Stop:
      AddMark({tUs, tUs, MarkKind::Stop, event.fields});
      break;
    case EventKind::Range:
      AddMark({tUs, tUs, MarkKind::Range, event.fields});
      break;
    case EventKind::Topup:
      break;
  }
  return true;
}

void TraceStore::AddMark(const Mark& mark) {
  marks_.Push(mark);
}

void TraceStore::AddSample(std::int64_t tUs, const Codes& codes) {
  if (samples_.Size() == 0) {
    firstBucket_ = FloorDiv(tUs, bucketUs_);
    buckets_.push_back({codes, codes, true});
    samples_.Push({tUs, codes});
    return;
  }
  const Codes held = samples_[samples_.Size() - 1].codes;
  samples_.Push({tUs, codes});
  while (FloorDiv(tUs, bucketUs_) - firstBucket_ >= static_cast<std::int64_t>(limits_.buckets)) {
    Coarsen();
  }
  const auto index = static_cast<std::size_t>(FloorDiv(tUs, bucketUs_) - firstBucket_);
  // Buckets passed over without a sample held the last output throughout.
  while (buckets_.size() <= index) {
    buckets_.push_back({held, held, true});
  }
  Merge(buckets_[index].min, buckets_[index].max, codes, codes);
}

// Halves the number of buckets by merging neighbours into buckets twice as wide, aligned to the
// new width.
void TraceStore::Coarsen() {
  const std::int64_t first = FloorDiv(firstBucket_, 2);
  const auto shift = static_cast<std::size_t>(firstBucket_ - 2 * first);
  const std::size_t count = (buckets_.size() + shift + 1) / 2;
  for (std::size_t j = 0; j < count; ++j) {
    Bucket merged;
    for (std::size_t k = 2 * j; k < 2 * j + 2; ++k) {
      if (k < shift || k - shift >= buckets_.size() || !buckets_[k - shift].valid) {
        continue;
      }
      const Bucket& part = buckets_[k - shift];
      if (!merged.valid) {
        merged = part;
        continue;
      }
      Merge(merged.min, merged.max, part.min, part.max);
    }
    buckets_[j] = merged;
  }
  buckets_.resize(count);
  firstBucket_ = first;
  bucketUs_ *= 2;
}

std::size_t TraceStore::FirstSampleAfter(std::int64_t tUs) const {
  std::size_t low = 0;
  std::size_t high = samples_.Size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (samples_[middle].tUs <= tUs) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

void TraceStore::Envelope(std::int64_t fromUs, std::int64_t toUs,
                          std::span<ColumnEnvelope> columns) const {
  std::fill(columns.begin(), columns.end(), ColumnEnvelope{});
  if (columns.empty() || toUs <= fromUs || samples_.Size() == 0) {
    return;
  }
  const double columnUs = static_cast<double>(toUs - fromUs) / static_cast<double>(columns.size());
  // The ring has every sample from its oldest on; what came before it only the buckets hold.
  // Buckets are exact enough once a column spans several of them, and cost nothing per sample.
  const bool ringCovers = samples_.Dropped() == 0 || fromUs >= samples_[0].tUs;
  if (ringCovers && columnUs < static_cast<double>(kBucketsPerColumn * bucketUs_)) {
    EnvelopeFromSamples(fromUs, toUs, columns);
  } else {
    EnvelopeFromBuckets(fromUs, toUs, columns);
  }
}

void TraceStore::EnvelopeFromSamples(std::int64_t fromUs, std::int64_t toUs,
                                     std::span<ColumnEnvelope> columns) const {
  std::size_t next = FirstSampleAfter(fromUs);
  std::optional<Codes> held;
  if (next > 0) {
    held = samples_[next - 1].codes;
  }
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::int64_t startUs = ColumnStart(fromUs, toUs, i, columns.size());
    if (startUs > endUs_) {
      break;
    }
    const std::int64_t endUs = ColumnStart(fromUs, toUs, i + 1, columns.size());
    ColumnEnvelope& column = columns[i];
    if (held) {
      Widen(column, *held);
    }
    for (; next < samples_.Size() && samples_[next].tUs < endUs; ++next) {
      held = samples_[next].codes;
      Widen(column, *held);
    }
  }
}

void TraceStore::EnvelopeFromBuckets(std::int64_t fromUs, std::int64_t toUs,
                                     std::span<ColumnEnvelope> columns) const {
  const auto bucketCount = static_cast<std::int64_t>(buckets_.size());
  const Codes last = LastCodes();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::int64_t startUs = ColumnStart(fromUs, toUs, i, columns.size());
    if (startUs > endUs_) {
      break;
    }
    const std::int64_t endUs = ColumnStart(fromUs, toUs, i + 1, columns.size());
    // Each bucket belongs to the column its start falls in, and the first column also takes the
    // bucket that holds its start; a column narrower than a bucket shows the one holding its start.
    std::int64_t first =
        FloorDiv(i == 0 ? startUs : startUs + bucketUs_ - 1, bucketUs_) - firstBucket_;
    std::int64_t end = FloorDiv(endUs + bucketUs_ - 1, bucketUs_) - firstBucket_;
    if (end <= first) {
      first = FloorDiv(startUs, bucketUs_) - firstBucket_;
      end = first + 1;
    }
    ColumnEnvelope& column = columns[i];
    for (std::int64_t b = std::max<std::int64_t>(first, 0); b < std::min(end, bucketCount); ++b) {
      const Bucket& bucket = buckets_[static_cast<std::size_t>(b)];
      if (bucket.valid) {
        Widen(column, bucket.min);
        Widen(column, bucket.max);
      }
    }
    // Past the last sample's bucket the output held its last codes up to the end.
    if (end > bucketCount) {
      Widen(column, last);
    }
  }
}

std::vector<Mark> TraceStore::MarksIn(std::int64_t fromUs, std::int64_t toUs) const {
  // Marks are in time order, and a mark's stretch never passes the next mark's start.
  std::size_t low = 0;
  std::size_t high = marks_.Size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (marks_[middle].endUs < fromUs) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  std::vector<Mark> found;
  for (std::size_t i = low; i < marks_.Size() && marks_[i].tUs < toUs; ++i) {
    found.push_back(marks_[i]);
  }
  return found;
}

std::optional<std::int64_t> TraceStore::LastRisingEdge(int channel, std::uint16_t level,
                                                       std::int64_t notBeforeUs,
                                                       std::int64_t notAfterUs,
                                                       std::size_t maxSamples) const {
  const auto c = static_cast<std::size_t>(channel);
  std::size_t i = FirstSampleAfter(notAfterUs);
  for (std::size_t looked = 0; i >= 2 && looked < maxSamples; --i, ++looked) {
    const Sample& sample = samples_[i - 1];
    if (sample.tUs < notBeforeUs) {
      break;
    }
    if (sample.codes[c] >= level && samples_[i - 2].codes[c] < level) {
      return sample.tUs;
    }
  }
  return std::nullopt;
}

}  // namespace scope
