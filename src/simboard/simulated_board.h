// The simulated board: one USB analog-output board and its wave engine in one object, answering
// the seven calls of the AIOUSB device library and the Tervox wave engine. Time comes from an
// injected monotonic clock, so a test plays hours of output in microseconds. Every call first
// plays the output slots that have fallen due since the last one, so the output is exactly what a
// board playing in real time would have produced, however seldom it is called.
//
// Nothing in it is locked: use it from one thread at a time. The process's board, behind the two
// libraries, makes every call under one lock of its own (process_board.h).
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <vector>

#include "device_calls.h"
#include "simboard_export.h"
#include "trace_writer.h"

#if defined(_MSC_VER)
// The exported class keeps standard-library members that no caller outside the library touches.
#pragma warning(push)
#pragma warning(disable : 4251)
#endif

namespace simboard {

// The device index of the attached board.
inline constexpr std::uint32_t kBoardIndex = 0;
// The board's DAC channels are 0 to kChannelCount - 1.
inline constexpr std::uint16_t kChannelCount = 4;
// The board's output ranges are codes 0 to kRangeCount - 1.
inline constexpr std::uint32_t kRangeCount = 4;
// Bounds of Tervox_Start's point period (rounded to whole microseconds) and queue depth.
inline constexpr auto kMinPointPeriod = std::chrono::microseconds{1};
inline constexpr auto kMaxPointPeriod = std::chrono::microseconds{std::chrono::seconds{60}};
inline constexpr std::int32_t kMaxQueueDepth = 1'000'000;

// Result codes besides 0 and 21, borrowed from the Windows system error codes of like meaning.
// None of them is 21, which tells the caller to offer the same point again later.
inline constexpr std::uint32_t kErrorInvalidHandle = 6;      // index is not the attached board's
inline constexpr std::uint32_t kErrorBadChannel = 20;        // a channel the board does not have
inline constexpr std::uint32_t kErrorInvalidParameter = 87;  // period, depth, count or range
inline constexpr std::uint32_t kErrorBusy = 170;             // Tervox_Start while running
inline constexpr std::uint32_t kErrorInvalidAddress = 487;   // null array
inline constexpr std::uint32_t kErrorNotRunning = 1062;      // engine not started

// Answers the board is told to give in place of its own, to rehearse failures.
struct Faults {
  // Tervox_Start answers this and does not start.
  std::optional<std::uint32_t> start;
  // Tervox_Stop answers this; a stop that would have ended the output still ends it.
  std::optional<std::uint32_t> stop;
  // Tervox_QueueMulti answers this and takes nothing, on call number queueCall after each start
  // (1 is the first), or on every call when queueCall is 0.
  std::optional<std::uint32_t> queue;
  std::uint32_t queueCall = 0;

  bool operator==(const Faults&) const = default;
};

class SIMBOARD_EXPORT SimulatedBoard {
 public:
  // Time since the board's origin (the library's load). It must not go back; should it, the board
  // takes it as standing still.
  using Clock = std::function<std::chrono::nanoseconds()>;
  // Whether a board is attached: asked at construction and by every AIOUSB_ReloadDeviceLinks.
  using AttachmentProbe = std::function<bool()>;
  using Codes = std::array<std::uint16_t, kChannelCount>;

  // `trace`, when not null, takes one line per event, and `live` the same events for the scope;
  // each must outlive the board.
  SimulatedBoard(Clock clock, AttachmentProbe attached, Faults faults = {},
                 std::ostream* trace = nullptr, live::RingWriter* live = nullptr);
  SimulatedBoard(const SimulatedBoard&) = delete;
  SimulatedBoard& operator=(const SimulatedBoard&) = delete;
  SimulatedBoard(SimulatedBoard&&) = delete;
  SimulatedBoard& operator=(SimulatedBoard&&) = delete;
  // Plays what is due and hands the trace over to its stream in full.
  ~SimulatedBoard();

  // The AIOUSB device library's calls.
  std::uint32_t AIOUSB_ReloadDeviceLinks();
  std::uint32_t ResolveDeviceIndex(std::uint32_t pseudoIndex);
  std::uint32_t DACMultiDirect(std::uint32_t deviceIndex, const ChannelValue* values,
                               std::uint32_t count);
  std::uint32_t DACSetBoardRange(std::uint32_t deviceIndex, std::uint32_t rangeCode);

  // The Tervox wave engine's calls.
  std::uint32_t Tervox_Start(std::uint32_t deviceIndex, double pointPeriod,
                             std::int32_t queueDepth);
  std::uint32_t Tervox_QueueMulti(std::uint32_t deviceIndex, const ChannelValue* values,
                                  std::uint32_t count);
  std::uint32_t Tervox_Stop(std::uint32_t deviceIndex);

  // Plays every slot due by now, as each call above does first.
  void PlayDue();

  // The board as the last call left it; reading does not advance it.
  [[nodiscard]] bool Attached() const { return attached_; }
  [[nodiscard]] bool Running() const { return running_; }
  [[nodiscard]] std::size_t QueueLength() const { return length_; }
  [[nodiscard]] std::uint64_t PointsPlayed() const { return pointsPlayed_; }
  [[nodiscard]] std::uint64_t Underruns() const { return underruns_; }
  [[nodiscard]] const Codes& Outputs() const { return outputs_; }
  [[nodiscard]] std::uint32_t Range() const { return range_; }

 private:
  // The channels one array of ChannelValue sets, and their codes.
  struct Point {
    Codes codes{};
    std::uint8_t channels = 0;  // bit c set: channel c is listed
  };

  // Every call: plays the slots due by now, does its work at that time and answers what the work
  // answers, then lets the trace hand on what has become due.
  template <typename Work>
  std::uint32_t Call(Work work);
  std::chrono::nanoseconds Advance();
  void PlayUntil(std::chrono::nanoseconds now);
  void CloseUnderrunRun();
  void EndOutput(std::chrono::nanoseconds now);
  void Apply(const Point& point);
  // Reads an array of ChannelValue into `point`, or answers why it cannot. Every entry is checked
  // before any output changes, so a bad array sets nothing.
  static std::uint32_t ReadPoint(const ChannelValue* values, std::uint32_t count, Point& point);
  [[nodiscard]] bool IsBoard(std::uint32_t deviceIndex) const;
  [[nodiscard]] std::chrono::nanoseconds SlotTime(std::int64_t slot) const;

  Clock clock_;
  AttachmentProbe probe_;
  Faults faults_;
  board_output::TraceWriter trace_;

  std::chrono::nanoseconds lastNow_{0};
  bool attached_ = false;
  std::uint32_t range_ = 0;
  Codes outputs_{};

  bool running_ = false;
  // Fed: the first point since the start has been queued, and slots fall from firstSlot_ on.
  bool fed_ = false;
  std::chrono::nanoseconds period_{0};
  std::chrono::nanoseconds firstSlot_{0};
  std::int64_t nextSlot_ = 0;
  // The queue: a ring of depth points, sized at each start so that queueing never allocates.
  std::vector<Point> queue_;
  std::size_t head_ = 0;
  std::size_t length_ = 0;
  std::uint64_t queueCalls_ = 0;
  // The queue answered that it was full, and has taken no point since: the next one begins a
  // top-up.
  bool foundFull_ = false;

  std::uint64_t pointsPlayed_ = 0;
  std::uint64_t underruns_ = 0;
  // The run of empty slots not yet written to the trace, and its first slot's time.
  std::uint64_t emptyRun_ = 0;
  std::chrono::nanoseconds emptyRunAt_{0};
};

}  // namespace simboard

#if defined(_MSC_VER)
#pragma warning(pop)
#endif
