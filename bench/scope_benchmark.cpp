// What brellix-scope costs: opening an hour of trace, one redraw while following (the model's
// part alone and the whole paint), a redraw among a full ring of marks, reading what the board
// appended in 100 ms, or published in its live ring in 50 ms, and the memory a day of output
// takes. After the table it prints the figures docs/performance.md quotes: the share of a core at
// 60 redraws a second, and the store's memory against the trace's size.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "live_boards.h"
#include "pulse_trace.h"
#include "scope_painter.h"
#include "sweep.h"
#include "trace_follower.h"
#include "trace_reader.h"

#if defined(__unix__)
#include <sys/resource.h>
#endif

namespace {

namespace fs = std::filesystem;
using test_support::FirstPointUs;
using test_support::kTracePeriodUs;
using test_support::PointLine;
using test_support::PulseTrainTrace;

constexpr std::uint64_t kPointsPerHour = 3600ULL * 400;
constexpr std::uint64_t kPointsPerDay = 24 * kPointsPerHour;
constexpr std::uint64_t kPointsPer100Ms = 40;
constexpr int kRedrawsPerSecond = 60;
// The scope window's plot at its opening size.
constexpr int kPlotWidth = 1100;
constexpr int kPlotHeight = 580;

fs::path TempTrace(const std::string& name) {
  return fs::temp_directory_path() /
         ("scope-bench-" + std::to_string(std::random_device{}()) + "-" + name);
}

// An hour of the pulse train as the board writes it, on disk.
const fs::path& HourFile() {
  static const fs::path path = [] {
    const fs::path file = TempTrace("hour.trace");
    std::ofstream out(file, std::ios::binary);
    for (std::uint64_t first = 0; first < kPointsPerHour; first += 100'000) {
      out << PulseTrainTrace(std::min<std::uint64_t>(100'000, kPointsPerHour - first), 1000, first);
    }
    return file;
  }();
  return path;
}

// Opening: reading the whole file into the store, as the window's first polls do.
void OpenHour(benchmark::State& state) {
  const fs::path& file = HourFile();
  for (auto _ : state) {
    scope::TraceStore store;
    scope::TraceReader reader(store);
    scope::TraceFollower follower(file);
    while (follower.Poll(reader).behind) {
    }
    benchmark::DoNotOptimize(store.PointsPlayed());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(file)));
  state.counters["MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
}
BENCHMARK(OpenHour)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A store that has followed an hour of output.
scope::TraceStore& HourStore() {
  static scope::TraceStore store = [] {
    scope::TraceStore filled;
    scope::TraceReader reader(filled);
    for (std::uint64_t first = 0; first < kPointsPerHour; first += 100'000) {
      reader.Feed(
          PulseTrainTrace(std::min<std::uint64_t>(100'000, kPointsPerHour - first), 1000, first));
    }
    return filled;
  }();
  return store;
}

// The model's part of one redraw: find the trigger, one envelope per pixel column, the marks.
void FrameModel(benchmark::State& state) {
  const scope::TraceStore& store = HourStore();
  const auto spanUs = state.range(0);
  std::vector<scope::ColumnEnvelope> columns(kPlotWidth);
  for (auto _ : state) {
    const scope::SweepWindow window = scope::LiveSweep(store, spanUs, scope::Trigger{});
    store.Envelope(window.fromUs, window.fromUs + window.spanUs, columns);
    benchmark::DoNotOptimize(store.MarksIn(window.fromUs, window.fromUs + window.spanUs));
    benchmark::DoNotOptimize(columns.data());
  }
}
// 5 ms/div (the default), 1 s/div, 1 min/div, and 10 min/div over the hour.
BENCHMARK(FrameModel)->Arg(50'000)->Arg(10'000'000)->Arg(600'000'000)->Arg(6'000'000'000);

// The whole redraw: the model's part and QPainter drawing the sweep into an image of the plot's
// size (the window draws into its backing store the same way).
void FramePaint(benchmark::State& state) {
  const scope::TraceStore& store = HourStore();
  const auto spanUs = state.range(0);
  QImage image(kPlotWidth, kPlotHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    const scope::SweepWindow window = scope::LiveSweep(store, spanUs, scope::Trigger{});
    QPainter painter(&image);
    scope::PaintScope(painter, image.rect(), store, window, {true, {}, std::nullopt});
  }
}
BENCHMARK(FramePaint)
    ->Arg(50'000)
    ->Arg(10'000'000)
    ->Arg(6'000'000'000)
    ->Unit(benchmark::kMicrosecond);

// A store whose ring of marks is full: an hour of the train with an underrun of one slot after
// every fifth point, the worst a starved board writes.
scope::TraceStore& StarvedHourStore() {
  static scope::TraceStore store = [] {
    scope::TraceStore filled;
    scope::TraceReader reader(filled);
    std::string text = "1000,start,2500,25,\n";
    std::int64_t tUs = FirstPointUs(1000);
    for (std::uint64_t i = 0; i < kPointsPerHour; ++i) {
      text += PointLine(tUs, 32768);
      tUs += kTracePeriodUs;
      if (i % 5 == 4) {
        text += std::to_string(tUs) + ",underrun,1,,\n";
        tUs += kTracePeriodUs;
      }
      if (text.size() > (1U << 20)) {
        reader.Feed(text);
        text.clear();
      }
    }
    reader.Feed(text);
    return filled;
  }();
  return store;
}

// The whole redraw of a stopped sweep over the starved hour: 1 s/div, 1 min/div and the whole
// hour, up to every mark the ring holds.
void FramePaintMarks(benchmark::State& state) {
  const scope::TraceStore& store = StarvedHourStore();
  const scope::SweepWindow window{store.EndUs() - state.range(0), state.range(0), false};
  QImage image(kPlotWidth, kPlotHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&image);
    scope::PaintScope(painter, image.rect(), store, window, {true, {}, std::nullopt});
  }
  state.counters["marks"] =
      static_cast<double>(store.MarksIn(window.fromUs, window.fromUs + window.spanUs).size());
}
BENCHMARK(FramePaintMarks)
    ->Arg(10'000'000)
    ->Arg(600'000'000)
    ->Arg(3'600'000'000)
    ->Unit(benchmark::kMicrosecond);

// Following: the poll that finds what the board appended in 100 ms (40 points and their top-ups).
void FollowPoll(benchmark::State& state) {
  const fs::path file = TempTrace("follow.trace");
  std::ofstream out(file, std::ios::binary);
  scope::TraceStore store;
  scope::TraceReader reader(store);
  scope::TraceFollower follower(file);
  std::uint64_t first = 0;
  for (auto _ : state) {
    state.PauseTiming();
    out << PulseTrainTrace(kPointsPer100Ms, 1000, first);
    out.flush();
    first += kPointsPer100Ms;
    state.ResumeTiming();
    follower.Poll(reader);
  }
  out.close();
  fs::remove(file);
  benchmark::DoNotOptimize(store.PointsPlayed());
}
BENCHMARK(FollowPoll)->Unit(benchmark::kMicrosecond);

// Following a running board live: one poll, which looks over the board folder (here, the board and
// `state.range(0)` - 1 others) and reads what the shown board published in the 50 ms since the
// last (20 points and their top-ups).
void LivePoll(benchmark::State& state) {
  const fs::path folder = TempTrace("live");
  fs::create_directory(folder);
  std::string problem;
  const auto board = live::Publication::Make(folder, live::kDefaultCapacity, 1, problem);
  if (!board) {
    state.SkipWithError(problem.c_str());
    return;
  }
  // Other boards' files: their lock is this process's, held as theirs would be.
  std::vector<std::unique_ptr<live::Publication>> others;
  for (std::int64_t i = 1; i < state.range(0); ++i) {
    const fs::path other = folder / ("other" + std::to_string(i));
    fs::create_directory(other);
    others.push_back(live::Publication::Make(other, 64, 0, problem));
    fs::rename(others.back()->Path(), folder / ("board-" + std::to_string(1000 + i) + ".ring"));
  }
  scope::TraceStore store;
  scope::LiveBoards boards(folder);
  std::int64_t tUs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (std::uint64_t n = 0; n < kPointsPer100Ms / 2; ++n, tUs += 2500) {
      if (n % 6 == 0) {
        board->Writer().Publish({tUs, board_output::EventKind::Topup, {19, 0, 0}});
      }
      board->Writer().Publish({tUs, board_output::EventKind::Point, {49151, 32768, 51551}});
    }
    state.ResumeTiming();
    boards.Poll(store);
  }
  benchmark::DoNotOptimize(store.PointsPlayed());
  others.clear();
  fs::remove_all(folder);
}
BENCHMARK(LivePoll)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

// A day of output (34.5 million points) through the reader: the store's memory stays put.
void DayMemory(benchmark::State& state) {
  for (auto _ : state) {
    scope::TraceStore store;
    scope::TraceReader reader(store);
    std::uint64_t bytes = 0;
    for (std::uint64_t first = 0; first < kPointsPerDay; first += 100'000) {
      const std::string chunk = PulseTrainTrace(100'000, 1000, first);
      bytes += chunk.size();
      reader.Feed(chunk);
    }
    state.counters["trace_GB"] = static_cast<double>(bytes) / 1e9;
    state.counters["store_MiB"] = static_cast<double>(store.MemoryBytes()) / (1 << 20);
    state.counters["points_M"] = static_cast<double>(store.PointsPlayed()) / 1e6;
  }
#if defined(__unix__)
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_RSS_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024;
#endif
}
BENCHMARK(DayMemory)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove(HourFile());
  std::printf(
      "Share of a core at %d redraws a second = (FramePaint time) x %d; following adds "
      "(FollowPoll time) x 20 polls a second, or live (LivePoll time) x 20.\n",
      kRedrawsPerSecond, kRedrawsPerSecond);
  return 0;
}
