// The board's live output as the scope reads it: its events (board_event.h) in a fixed ring in one
// block of shared memory, filled by one writer (the board) and followed by any number of readers,
// each at its own pace, without a lock and without the writer ever waiting. The ring never grows: a
// reader that falls a whole ring behind is told how many events it lost, and never handed an event
// that was overwritten while it read (a torn one).
//
// Layout: a header of one page, then `capacity` slots of three 64-bit words. Event n (from 0) lives
// in slot n % capacity. The writer publishes event n by storing `published` = n + 1 after its slot;
// before it touches a slot it issues a release fence, so a reader that saw any part of a new event
// in a slot sees `published` moved past it once it looks again after an acquire fence, and drops
// that slot. Every word is a lock-free atomic, which holds across processes.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "board_event.h"

namespace live {

inline constexpr std::uint64_t kRingMagic = 0x31474e4952584c42;  // "BLXRING1", little-endian
inline constexpr std::uint32_t kRingVersion = 1;
// The fingerprint of the event kinds (board_output::KindsFingerprint) in each version of the ring,
// from version 1 on. A version's kinds never change: a change to the kinds stops the build below,
// naming their new fingerprint, until kRingVersion is raised and that fingerprint added here.
inline constexpr std::array<std::uint64_t, 1> kKindsOfEachVersion{425357411008105815};
static_assert(kKindsOfEachVersion.size() == kRingVersion);

template <std::uint64_t KindsFingerprint>
struct KindsOfThisVersion {
  static_assert(KindsFingerprint == kKindsOfEachVersion.back(),
                "the event kinds changed: raise kRingVersion and add their fingerprint, the "
                "template argument above, to kKindsOfEachVersion");
};
static_assert(sizeof(KindsOfThisVersion<board_output::KindsFingerprint()>) > 0);
inline constexpr std::size_t kHeaderBytes = 4096;
// 65536 events (1.5 MiB): 164 s of output at the program's 400 points a second, far more than a
// reader that polls every 50 ms ever falls behind.
inline constexpr std::uint32_t kDefaultCapacity = std::uint32_t{1} << 16;

static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

struct RingHeader {
  std::uint64_t magic;
  std::uint32_t version;
  std::uint32_t capacity;  // a power of two
  std::int64_t pid;
  std::int64_t startedUnixUs;    // when the board's clock started, on the wall clock
  std::array<char, 64> program;  // the process's program name, NUL-terminated
  std::atomic<std::uint64_t> published;
  // The latest start, for a reader that comes after its event was written over (the period and
  // depth of the run it sees): its time and its fields a | b << 32, written while `startWriting`
  // is odd.
  std::atomic<std::uint64_t> startWriting;
  std::atomic<std::uint64_t> startTUs;
  std::atomic<std::uint64_t> startFields;
};
static_assert(sizeof(RingHeader) <= kHeaderBytes);

struct RingSlot {
  std::atomic<std::uint64_t> tUs;
  std::atomic<std::uint64_t> ab;     // a | b << 32
  std::atomic<std::uint64_t> cKind;  // c | kind << 32
};
static_assert(sizeof(RingSlot) == 24);

inline constexpr std::size_t RingBytes(std::uint32_t capacity) {
  return kHeaderBytes + std::size_t{capacity} * sizeof(RingSlot);
}

// A header that passes for a ring's in a file of `bytes`: the right magic, version and size, a
// power-of-two capacity.
inline bool IsRing(const RingHeader& header, std::size_t bytes) {
  const std::uint32_t capacity = header.capacity;
  return bytes >= kHeaderBytes && header.magic == kRingMagic && header.version == kRingVersion &&
         capacity > 0 && (capacity & (capacity - 1)) == 0 && bytes >= RingBytes(capacity);
}

inline bool IsRing(std::span<const std::byte> block) {
  return block.size() >= kHeaderBytes &&
         IsRing(*reinterpret_cast<const RingHeader*>(block.data()), block.size());
}

// The writing side, over a block of RingBytes(capacity) that it lays out itself.
class RingWriter {
 public:
  RingWriter(std::span<std::byte> block, std::uint32_t capacity, std::int64_t pid,
             std::int64_t startedUnixUs, std::span<const char> program)
      : header_(reinterpret_cast<RingHeader*>(block.data())),
        slots_(reinterpret_cast<RingSlot*>(block.data() + kHeaderBytes)),
        mask_(capacity - 1) {
    header_->version = kRingVersion;
    header_->capacity = capacity;
    header_->pid = pid;
    header_->startedUnixUs = startedUnixUs;
    header_->program.fill('\0');
    std::copy_n(program.begin(), std::min(program.size(), header_->program.size() - 1),
                header_->program.begin());
    header_->published.store(0, std::memory_order_relaxed);
    header_->startWriting.store(0, std::memory_order_relaxed);
    header_->magic = kRingMagic;
  }

  void Publish(const board_output::Event& event) {
    const std::uint64_t n = next_;
    std::atomic_thread_fence(std::memory_order_release);
    RingSlot& slot = slots_[n & mask_];
    slot.tUs.store(static_cast<std::uint64_t>(event.tUs), std::memory_order_relaxed);
    slot.ab.store(event.fields[0] | std::uint64_t{event.fields[1]} << 32,
                  std::memory_order_relaxed);
    slot.cKind.store(event.fields[2] | std::uint64_t{static_cast<std::uint8_t>(event.kind)} << 32,
                     std::memory_order_relaxed);
    next_ = n + 1;
    header_->published.store(next_, std::memory_order_release);
    if (event.kind == board_output::EventKind::Start) {
      const std::uint64_t writing = header_->startWriting.load(std::memory_order_relaxed) + 1;
      header_->startWriting.store(writing, std::memory_order_relaxed);
      std::atomic_thread_fence(std::memory_order_release);
      header_->startTUs.store(static_cast<std::uint64_t>(event.tUs), std::memory_order_relaxed);
      header_->startFields.store(event.fields[0] | std::uint64_t{event.fields[1]} << 32,
                                 std::memory_order_relaxed);
      header_->startWriting.store(writing + 1, std::memory_order_release);
    }
  }

 private:
  RingHeader* header_;
  RingSlot* slots_;
  std::uint64_t mask_;
  std::uint64_t next_ = 0;
};

// The reading side, over a block that IsRing; reads nothing but atomics, so a read-only mapping
// serves.
class RingReader {
 public:
  explicit RingReader(std::span<const std::byte> block)
      : header_(reinterpret_cast<const RingHeader*>(block.data())),
        slots_(reinterpret_cast<const RingSlot*>(block.data() + kHeaderBytes)),
        capacity_(header_->capacity) {
    // Starts at the older end of what the ring holds, short of the slots the writer may reach
    // before the first read.
    const std::uint64_t published = header_->published.load(std::memory_order_acquire);
    const std::uint64_t kept = capacity_ - capacity_ / 8;
    next_ = published > kept ? published - kept : 0;
  }

  struct Read {
    std::uint64_t lost = 0;  // events overwritten before they could be read, just before these
    std::span<const board_output::Event> events;  // valid until the next read
  };

  // The events published since the last read, oldest first, at most `limit` of them.
  Read ReadNew(std::uint64_t limit = UINT64_MAX) {
    return ReadNew(limit, [] {});
  }

  // The same, with `beforeCopy` run between the look at what was published and the copy of the
  // slots: where a test puts the moves of a writer that races the copy, one step at a time.
  template <typename BeforeCopy>
  Read ReadNew(std::uint64_t limit, BeforeCopy beforeCopy) {
    const std::uint64_t published = header_->published.load(std::memory_order_acquire);
    // The slot of event `published` - capacity may be under the writer's hand already.
    std::uint64_t from = next_;
    if (published - from >= capacity_) {
      from = published - capacity_ + 1;
    }
    const std::uint64_t to = from + std::min(published - from, limit);
    beforeCopy();
    copied_.resize(static_cast<std::size_t>(to - from));
    for (std::uint64_t n = from; n < to; ++n) {
      const RingSlot& slot = slots_[n & (capacity_ - 1)];
      copied_[static_cast<std::size_t>(n - from)] = {slot.tUs.load(std::memory_order_relaxed),
                                                     slot.ab.load(std::memory_order_relaxed),
                                                     slot.cKind.load(std::memory_order_relaxed)};
    }
    std::atomic_thread_fence(std::memory_order_acquire);
    // The writer may be filling the slot of event `now` already: that overwrote event now -
    // capacity.
    const std::uint64_t now = header_->published.load(std::memory_order_relaxed);
    const std::uint64_t intact = now >= capacity_ ? now - capacity_ + 1 : 0;
    const std::uint64_t first = std::clamp(intact, from, to);
    Read read;
    read.lost = first - next_;
    events_.clear();
    for (std::uint64_t n = first; n < to; ++n) {
      const auto& words = copied_[static_cast<std::size_t>(n - from)];
      board_output::Event event;
      event.tUs = static_cast<std::int64_t>(words[0]);
      event.fields = {static_cast<std::uint32_t>(words[1]),
                      static_cast<std::uint32_t>(words[1] >> 32),
                      static_cast<std::uint32_t>(words[2])};
      event.kind = static_cast<board_output::EventKind>(static_cast<std::uint8_t>(words[2] >> 32));
      events_.push_back(event);
    }
    read.events = events_;
    next_ = to;
    return read;
  }

  // The latest start the board published, whether or not the ring still holds it; nothing before
  // the first, or while the writer is caught writing one.
  std::optional<board_output::Event> LatestStart() const {
    const std::uint64_t before = header_->startWriting.load(std::memory_order_acquire);
    const std::uint64_t tUs = header_->startTUs.load(std::memory_order_relaxed);
    const std::uint64_t fields = header_->startFields.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (before == 0 || before % 2 != 0 ||
        header_->startWriting.load(std::memory_order_relaxed) != before) {
      return std::nullopt;
    }
    return board_output::Event{
        static_cast<std::int64_t>(tUs),
        board_output::EventKind::Start,
        {static_cast<std::uint32_t>(fields), static_cast<std::uint32_t>(fields >> 32), 0}};
  }

  const RingHeader& Header() const { return *header_; }
  // The next event this reader will read, counted from the board's first.
  std::uint64_t Next() const { return next_; }

 private:
  const RingHeader* header_;
  const RingSlot* slots_;
  std::uint64_t capacity_;
  std::uint64_t next_ = 0;
  std::vector<std::array<std::uint64_t, 3>> copied_;
  std::vector<board_output::Event> events_;
};

}  // namespace live
