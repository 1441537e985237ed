// The cost of feeding the wave engine, point by point: GenTimeTimer topping up a deep queue, beside
// the bare loop that pushes the same pulse codes straight into the same engine with nothing in
// between, which is as cheap as a feed of this engine can be. Both run twice: on a SimulatedBoard
// in this process on a fake clock, and through the calls that libTervox exports, which is the
// program's own path. After the table it prints the handler's cost as a ratio to the bare loop's,
// and what the cost per point comes to against the 5 million points a second of USB 2.0. Last, the
// program's own tick at its own rate on a board that traces into a file, or publishes into the
// live ring the scope follows, beside the same with neither: what each costs a point.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "continuous_generation.h"
#include "device_library.h"
#include "fake_clock.h"
#include "fake_controls.h"
#include "live_folder.h"
#include "process_board.h"
#include "pulse_code.h"
#include "simulated_board.h"
#include "simulated_device_library.h"

namespace {

using namespace std::chrono_literals;

// Deep enough that one tick is a long run of points, so the tick's fixed cost fades.
constexpr std::int32_t kDeepQueue = 100'000;
// The in-process engine plays a point every microsecond: the fake clock drains it in one step.
constexpr auto kShortPeriod = 1us;
constexpr double kShortPeriodMs = std::chrono::duration<double, std::milli>(kShortPeriod).count();
// The exported engine runs on the steady clock: a point a minute keeps it from playing while a
// tick is measured. Its queue is emptied by a stop and a start instead.
constexpr double kSlowPeriodMs = 60'000.0;

// USB 2.0 high speed, 480 Mbit/s, at 12 bytes a point: 5 million points a second.
constexpr double kUsbPointsPerSecond = 480e6 / 8.0 / 12.0;
constexpr double kRatioGoal = 1.3;
constexpr double kCoreShareGoal = 0.10;

constexpr std::uint32_t kPointChannels = 3;

// A SimulatedBoard in this process, reached through the tests' DeviceLibrary on it.
class InProcessEngine {
 public:
  DeviceLibrary& Library() { return library_; }
  std::uint32_t QueueMulti(const ChannelValue* values, std::uint32_t count) {
    return board_.Tervox_QueueMulti(simboard::kBoardIndex, values, count);
  }
  // Restarts the engine with the deep queue and the short period.
  void Deepen() {
    board_.Tervox_Stop(simboard::kBoardIndex);
    board_.Tervox_Start(simboard::kBoardIndex, kShortPeriodMs, kDeepQueue);
  }
  // Lets the clock run on until every queued point has played.
  void Drain() {
    clock_.Advance(kDeepQueue * kShortPeriod);
    board_.PlayDue();
  }
  void Stop() { board_.Tervox_Stop(simboard::kBoardIndex); }
  [[nodiscard]] const simboard::SimulatedBoard& Board() const { return board_; }

 private:
  test_support::FakeClock clock_;
  simboard::SimulatedBoard board_{clock_.Reader(), [] { return true; }};
  test_support::SimulatedDeviceLibrary library_{board_};
};

// The process's one board behind libTervox's exported calls, reached as the program reaches it.
class ExportedEngine {
 public:
  DeviceLibrary& Library() { return library_; }
  static std::uint32_t QueueMulti(const ChannelValue* values, std::uint32_t count) {
    return ::Tervox_QueueMulti(simboard::kBoardIndex, values, count);
  }
  static void Deepen() {
    ::Tervox_Stop(simboard::kBoardIndex);
    ::Tervox_Start(simboard::kBoardIndex, kSlowPeriodMs, kDeepQueue);
  }
  static void Drain() { Deepen(); }
  static void Stop() { ::Tervox_Stop(simboard::kBoardIndex); }
  [[nodiscard]] static const simboard::SimulatedBoard& Board() { return simboard::ProcessBoard(); }

 private:
  ImportedDeviceLibrary library_;
};

// Every point the board has taken: those still waiting and those played.
template <typename Engine>
std::uint64_t PointsTaken(const Engine& engine) {
  return engine.Board().QueueLength() + engine.Board().PointsPlayed();
}

// Runs one tick per iteration on an emptied queue, and counts the points it took.
template <typename Engine, typename Tick>
void MeasureTicks(benchmark::State& state, Engine& engine, Tick tick) {
  std::uint64_t taken = 0;
  std::uint64_t before = PointsTaken(engine);
  for (auto _ : state) {
    state.PauseTiming();
    taken += PointsTaken(engine) - before;
    engine.Drain();
    before = PointsTaken(engine);
    state.ResumeTiming();
    tick();
  }
  taken += PointsTaken(engine) - before;
  state.SetItemsProcessed(static_cast<std::int64_t>(taken));
}

template <typename Engine>
void TopUpByGenTimeTimer(benchmark::State& state) {
  Engine engine;
  test_support::FakeSwitch goCheck;
  test_support::FakeTimer genTime;
  test_support::FakeLog logMemo;
  ContinuousGeneration generation(engine.Library(), goCheck, genTime, logMemo);
  goCheck.OnClick([&generation] { generation.GoCheckClick(); });
  goCheck.Toggle();  // the program's own start: board found, channels at 0, engine started
  engine.Deepen();
  MeasureTicks(state, engine, [&generation] { generation.GenTimeTimer(); });
  goCheck.Toggle();
  if (!logMemo.lines.empty()) {
    state.SkipWithError(logMemo.lines.front().c_str());
  }
}

template <typename Engine>
void TopUpByBareLoop(benchmark::State& state) {
  Engine engine;
  engine.Deepen();
  std::array<ChannelValue, kPointChannels> values{{{0, 0}, {1, 0}, {2, 0}}};
  std::uint8_t step = 1;
  std::uint32_t result = kTervoxOk;
  MeasureTicks(state, engine, [&] {
    for (;;) {
      const std::uint16_t code = PulseCode(step);
      for (ChannelValue& value : values) {
        value.Value = code;
      }
      result = engine.QueueMulti(values.data(), kPointChannels);
      if (result != kTervoxOk) {
        return;
      }
      ++step;  // wraps from 255 to 0 on purpose, as the handler's does
    }
  });
  engine.Stop();
  if (result != kTervoxQueueFull) {
    state.SkipWithError("the engine refused a point");
  }
}

enum class Output { None, TraceFile, LiveRing };

// The program's tick every 15 ms on a board playing a point every 2.5 ms, on a fake clock: six
// points played and six queued a tick, each point traced into a file, as SIMBOARD_TRACE has the
// process's board do, or published into a live ring in a file mapped into memory, as every
// process's board does, or neither.
template <Output kOutput>
void TickAtTheProgramsRate(benchmark::State& state) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "brellix_feed_benchmark.trace";
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "brellix_feed_benchmark.live";
  std::ofstream file;
  std::unique_ptr<live::Publication> ring;
  if (kOutput == Output::TraceFile) {
    file.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
  }
  if (kOutput == Output::LiveRing) {
    std::filesystem::create_directory(folder);
    std::string problem;
    ring = live::Publication::Make(folder, live::kDefaultCapacity, 0, problem);
    if (!ring) {
      state.SkipWithError(problem.c_str());
      return;
    }
  }
  test_support::FakeClock clock;
  simboard::SimulatedBoard board(
      clock.Reader(), [] { return true; }, {}, kOutput == Output::TraceFile ? &file : nullptr,
      ring ? &ring->Writer() : nullptr);
  test_support::SimulatedDeviceLibrary library(board);
  test_support::FakeSwitch goCheck;
  test_support::FakeTimer genTime;
  test_support::FakeLog logMemo;
  ContinuousGeneration generation(library, goCheck, genTime, logMemo);
  goCheck.OnClick([&generation] { generation.GoCheckClick(); });
  goCheck.Toggle();
  const std::uint64_t before = board.PointsPlayed();
  for (auto _ : state) {
    clock.Advance(kGenInterval);
    generation.GenTimeTimer();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(board.PointsPlayed() - before));
  goCheck.Toggle();
  if (!logMemo.lines.empty()) {
    state.SkipWithError(logMemo.lines.front().c_str());
  }
  if (kOutput == Output::TraceFile) {
    file.close();
    std::filesystem::remove(path);
  }
  if (kOutput == Output::LiveRing) {
    ring.reset();
    std::filesystem::remove(folder);
  }
}

void PulseCodeAlone(benchmark::State& state) {
  std::uint8_t step = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(PulseCode(step));
    ++step;
  }
  state.SetItemsProcessed(state.iterations());
}

// Shows every run as the console reporter does, and keeps each benchmark's points a second (the
// median, when the runs are repeated) for the summary.
class FigureKeeper final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") {
        continue;
      }
      const auto rate = run.counters.find("items_per_second");
      if (rate != run.counters.end() && rate->second.value > 0.0) {
        nsPerPoint_[run.run_name.function_name] = 1e9 / rate->second.value;
      }
    }
  }

  // Nanoseconds of CPU time per point, or nothing when that benchmark did not run.
  [[nodiscard]] const double* NsPerPoint(const std::string& name) const {
    const auto found = nsPerPoint_.find(name);
    return found == nsPerPoint_.end() ? nullptr : &found->second;
  }

 private:
  std::map<std::string, double> nsPerPoint_;
};

void PrintSummary(const FigureKeeper& figures) {
  struct Path {
    const char* label;
    const char* name;
  };
  const std::array<Path, 2> paths{{{"in this process, fake clock", "in_process"},
                                   {"through libTervox's exported calls", "exported"}}};
  std::printf("\nCost per point, CPU time         GenTimeTimer  bare loop  ratio (goal <= %.2f)\n",
              kRatioGoal);
  for (const Path& path : paths) {
    const double* handler = figures.NsPerPoint(std::string("TopUp/") + path.name + "/GenTimeTimer");
    const double* bare = figures.NsPerPoint(std::string("TopUp/") + path.name + "/bare_loop");
    if (handler == nullptr || bare == nullptr) {
      continue;
    }
    std::printf("  %-35s %7.2f ns %8.2f ns %7.2f  %s\n", path.label, *handler, *bare,
                *handler / *bare, *handler / *bare <= kRatioGoal ? "met" : "MISSED");
  }
  if (const double* pulseCode = figures.NsPerPoint("PulseCode")) {
    std::printf("  PulseCode alone                     %7.2f ns\n", *pulseCode);
  }

  const double* traced = figures.NsPerPoint("Tick/traced");
  const double* untraced = figures.NsPerPoint("Tick/untraced");
  if (traced != nullptr && untraced != nullptr) {
    std::printf(
        "\nThe program's tick at its own rate, a point every 2.5 ms, per point played:\n"
        "  traced into a file %7.2f ns, untraced %7.2f ns: the trace costs %.2f ns a point\n",
        *traced, *untraced, *traced - *untraced);
    if (const double* published = figures.NsPerPoint("Tick/published")) {
      std::printf(
          "  published into the live ring %7.2f ns: the ring costs %.2f ns a point, %.0f %% of "
          "what the trace costs\n",
          *published, *published - *untraced,
          100.0 * (*published - *untraced) / (*traced - *untraced));
    }
  }

  std::printf("\nAt USB 2.0's %.0f M points/s (480 Mbit/s, 12 bytes a point), one core:\n",
              kUsbPointsPerSecond / 1e6);
  for (const Path& path : paths) {
    const double* handler = figures.NsPerPoint(std::string("TopUp/") + path.name + "/GenTimeTimer");
    const double* bare = figures.NsPerPoint(std::string("TopUp/") + path.name + "/bare_loop");
    if (handler == nullptr || bare == nullptr) {
      continue;
    }
    const double share = kUsbPointsPerSecond * *handler * 1e-9;
    const double ownShare = kUsbPointsPerSecond * (*handler - *bare) * 1e-9;
    std::printf(
        "  %-35s capacity %6.1f M points/s, %5.1f %% of a core at 5 M/s (goal < %.0f %%) "
        "%s;\n  %-35s the handler's own part beyond the bare loop: %5.1f %%\n",
        path.label, 1e3 / *handler, share * 100.0, kCoreShareGoal * 100.0,
        share < kCoreShareGoal ? "met" : "MISSED", "", ownShare * 100.0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("PulseCode", PulseCodeAlone);
  benchmark::RegisterBenchmark("TopUp/in_process/GenTimeTimer",
                               TopUpByGenTimeTimer<InProcessEngine>);
  benchmark::RegisterBenchmark("TopUp/in_process/bare_loop", TopUpByBareLoop<InProcessEngine>);
  benchmark::RegisterBenchmark("TopUp/exported/GenTimeTimer", TopUpByGenTimeTimer<ExportedEngine>);
  benchmark::RegisterBenchmark("TopUp/exported/bare_loop", TopUpByBareLoop<ExportedEngine>);
  benchmark::RegisterBenchmark("Tick/untraced", TickAtTheProgramsRate<Output::None>);
  benchmark::RegisterBenchmark("Tick/traced", TickAtTheProgramsRate<Output::TraceFile>);
  benchmark::RegisterBenchmark("Tick/published", TickAtTheProgramsRate<Output::LiveRing>);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  FigureKeeper figures;
  benchmark::RunSpecifiedBenchmarks(&figures);
  benchmark::Shutdown();
  PrintSummary(figures);
  return 0;
}
