// The CPU back end's frame costs side by side, each also as a multiple of a plain fill of the
// 2560 x 1440 buffer measured in the same run (the counter "x_fill"), so that the ratios hold on
// a busy machine where the times do not: the fill itself, a full blizzard raster, a whole
// blizzard frame (step, scene, raster), a frame at the default amount and a quiet frame. Each
// reports the heap allocations it made per frame once warm ("allocs"; the aim is none). The
// rows "TileThreads" draw the same frames' tiles on the threads the overlays get here; their
// times are on the wall clock, the others' on this thread's CPU clock, so a pool row and its
// one-thread row compare by "x_fill", whose fills each row times on its frames' clock.
// The rows "FrameWindows" run whole frames over a desktop of 2 to 300 windows at the default
// amount and at 3.2, so that what a frame costs per window shows beside one fill; the row
// "FrameSnowOff" is a running frame with the snow off over settled snow (what a resting frame
// saves), "RestCheck" what a running frame pays to know whether the next may rest.
// Compare runs with --benchmark_repetitions=5 and the medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "counting_new.h"
#include "render/raster.h"
#include "render/tile_pool.h"
#include "scene/scene.h"
#include "sim/rest.h"
#include "sim/rng.h"
#include "sim/sim.h"
#include "../tests/support/scattered_snow.h"

namespace korvel {
namespace {

constexpr std::int32_t SW = 2560, SH = 1440;
constexpr std::size_t PIXELS = static_cast<std::size_t>(SW) * SH;
const Monitor MONITOR{{0, 0, SW, SH}, {0, 0, SW, SH - 40}};

// One fill of the whole buffer with a word, as the memory writes it.
void fill_once(std::vector<std::uint32_t>& px, std::uint32_t word) {
  std::fill(px.begin(), px.end(), word);
  benchmark::DoNotOptimize(px.data());
  benchmark::ClobberMemory();
}

// The CPU time of this thread in seconds: the unit of the times the library reports, which
// a busy machine stretches less than the wall clock.
double thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The wall clock in seconds, for frames whose tiles other threads draw: this thread's CPU
// time would leave their share out.
double wall_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Times each frame on this thread's CPU clock (the "Time" column: manual time) and, between
// frames, the second of two fills of a buffer of the same size, about as much time in all as the
// frames take: the fills see the machine as the frames do, and "x_fill" is the mean frame over
// the mean fill. (A fill just after a fill of the same buffer is the fastest: the unit is strict.)
// Also reports the frames' heap allocations. Frames whose tiles a pool draws are timed on the
// wall clock instead (this thread's CPU time would leave the helpers' share out), and the pool's
// threads are reported.
template <typename F>
void measure(benchmark::State& state, F frame, const TilePool* pool = nullptr) {
  double (*const frame_seconds)() = pool ? wall_seconds : thread_seconds;
  // The fills on the frames' clock: a wall-clock frame over a CPU-clock fill would count the
  // time a busy machine holds this thread back against the pool alone.
  double (*const fill_seconds)() = frame_seconds;
  std::vector<std::uint32_t> fill_px(PIXELS, 0);
  double fills = 0, fill_time = 0, frame_time = 0, since_fill = 0;
  std::uint32_t word = 0;
  const std::uint64_t allocs_before = g_allocs.load();
  for (auto _ : state) {
    if (fills == 0 || since_fill >= fill_time / fills) {
      fill_once(fill_px, ++word);  // the timed fill then finds its buffer as a frame's fill does
      const double a = fill_seconds();
      fill_once(fill_px, ++word);
      fill_time += fill_seconds() - a;
      ++fills;
      since_fill = 0;
    }
    const double a = frame_seconds();
    frame();
    const double d = frame_seconds() - a;
    state.SetIterationTime(d);
    frame_time += d;
    since_fill += d;
  }
  const auto allocs = static_cast<double>(g_allocs.load() - allocs_before);
  state.counters["allocs"] = benchmark::Counter(allocs, benchmark::Counter::kAvgIterations);
  const double frames = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["x_fill"] = fills > 0 && fill_time > 0 ? frame_time / frames / (fill_time / fills) : 0;
  if (pool) state.counters["pool_threads"] = pool->helpers() + 1;
}

void BM_FillBuffer(benchmark::State& state) {
  std::vector<std::uint32_t> px(PIXELS, 0);
  std::uint32_t word = 0;
  measure(state, [&] { fill_once(px, ++word); });
}
BENCHMARK(BM_FillBuffer)->Unit(benchmark::kMicrosecond)->UseManualTime();

// Five overlapping windows and the ground with deep piles.
void add_windows(FrameInput& in) {
  const Rect rects[] = {{200, 300, 1100, 1000}, {900, 200, 1900, 900}, {1700, 400, 2400, 1200},
                        {100, 800, 800, 1350}, {1300, 700, 2100, 1300}};
  std::uint64_t hwnd = 0x100;
  for (const Rect& rc : rects) in.windows.push_back(DesktopWindow{hwnd += 0x10, rc, 1});
}

void fill_piles(World& w) {
  for (auto& [hwnd, pile] : w.piles) pile.heights.assign(pile.heights.size(), 16.0f);
  for (GroundPile& g : w.ground_piles) g.heights.assign(g.heights.size(), 26.0f);
}

// One monitor's own blizzard levels off far below the particle limit, so the flakes that left
// are scattered anew before each step: a few dozen a frame, a small part of the frame's time.
void top_up(World& w, const FrameInput& in) {
  test::scatter_snow(w, MAX_PARTICLES - std::min(w.particles.size(), MAX_PARTICLES), SW, SH, w.particles.size() + 1);
  step(w, in);
}

// A blizzard at the particle limit over the five windows, every pile full.
World blizzard_world(const FrameInput& in) {
  World w = new_world(0x5eed, 1);
  w.blizzard = true;
  w.storm = 1;
  step(w, in);
  fill_piles(w);
  for (int i = 0; i < 60; ++i) top_up(w, in);
  fill_piles(w);
  return w;
}

// The whole of one monitor's frame, as the frame loop runs it on the CPU back end.
struct Frame {
  FrameInput in;
  World world;
  bool at_the_limit = false;  // kept at the particle limit by top_up
  std::vector<std::uint32_t> px = std::vector<std::uint32_t>(PIXELS, 0);
  RasterState raster = new_raster_state();

  void run() {
    if (at_the_limit) top_up(world, in);
    else step(world, in);
    raster_cpu(raster, build_scene(world), px, SW, SH, 0, 0);
    benchmark::DoNotOptimize(px.data());
  }
};

// With a pool, the frame's tiles are drawn on as many threads as the overlays get on this
// machine.
void measure_frames(benchmark::State& state, Frame& f, TilePool* pool = nullptr) {
  f.raster.pool = pool;
  for (int i = 0; i < 30; ++i) f.run();  // warm: every list reaches its working size
  std::size_t particles = 0, cmds = 0;
  measure(
      state,
      [&] {
        f.run();
        particles += f.world.particles.size();
        cmds += f.world.draw_list.cmds.size();
      },
      pool);
  const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["particles"] = static_cast<double>(particles) / n;
  state.counters["cmds"] = static_cast<double>(cmds) / n;
}

FrameInput desktop_input(float rate) {
  FrameInput in;
  in.monitors = {MONITOR};
  in.dt = 1.0f / 60;
  in.rate = rate;
  return in;
}

// The raster alone on two blizzard lists in turn, so that every frame differs from the last;
// with a pool of tile threads, as many as the overlays get on this machine.
void raster_blizzard(benchmark::State& state, TilePool* pool) {
  FrameInput in = desktop_input(3.2f);
  add_windows(in);
  World a = blizzard_world(in), b = blizzard_world(in);
  for (int i = 0; i < 7; ++i) top_up(b, in);  // the same storm a moment later
  const DrawList lists[] = {build_scene(a), build_scene(b)};
  std::vector<std::uint32_t> px(PIXELS, 0);
  RasterState st = new_raster_state();
  st.pool = pool;
  for (int i = 0; i < 4; ++i) raster_cpu(st, lists[i % 2], px, SW, SH, 0, 0);
  std::size_t next = 0;
  measure(
      state,
      [&] {
        raster_cpu(st, lists[next], px, SW, SH, 0, 0);
        benchmark::DoNotOptimize(px.data());
        next ^= 1;
      },
      pool);
  state.counters["cmds"] = static_cast<double>(lists[0].cmds.size());
}

void BM_RasterBlizzard(benchmark::State& state) { raster_blizzard(state, nullptr); }
BENCHMARK(BM_RasterBlizzard)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_RasterBlizzardTileThreads(benchmark::State& state) {
  TilePool pool(tile_helpers_for_this_machine());
  raster_blizzard(state, &pool);
}
BENCHMARK(BM_RasterBlizzardTileThreads)->Unit(benchmark::kMicrosecond)->UseManualTime();

void frame_blizzard(benchmark::State& state, TilePool* pool) {
  Frame f;
  f.in = desktop_input(3.2f);
  add_windows(f.in);
  f.world = blizzard_world(f.in);
  f.at_the_limit = true;
  measure_frames(state, f, pool);
}

void BM_FrameBlizzard(benchmark::State& state) { frame_blizzard(state, nullptr); }
BENCHMARK(BM_FrameBlizzard)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_FrameBlizzardTileThreads(benchmark::State& state) {
  TilePool pool(tile_helpers_for_this_machine());
  frame_blizzard(state, &pool);
}
BENCHMARK(BM_FrameBlizzardTileThreads)->Unit(benchmark::kMicrosecond)->UseManualTime();

// The default amount on two windows after half a minute of snow.
void frame_default_amount(benchmark::State& state, TilePool* pool) {
  Frame f;
  f.in = desktop_input(1);
  f.in.windows = {DesktopWindow{0x10, {300, 400, 1300, 1100}, 1}, DesktopWindow{0x20, {1200, 250, 2200, 900}, 1}};
  f.world = new_world(0x5eed, 1);
  for (int i = 0; i < 30 * 60; ++i) step(f.world, f.in);
  measure_frames(state, f, pool);
}

void BM_FrameDefaultAmount(benchmark::State& state) { frame_default_amount(state, nullptr); }
BENCHMARK(BM_FrameDefaultAmount)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_FrameDefaultAmountTileThreads(benchmark::State& state) {
  TilePool pool(tile_helpers_for_this_machine());
  frame_default_amount(state, &pool);
}
BENCHMARK(BM_FrameDefaultAmountTileThreads)->Unit(benchmark::kMicrosecond)->UseManualTime();

// The snow turned off on the same desktop: nothing in the air, nothing on the windows.
void BM_FrameQuiet(benchmark::State& state) {
  Frame f;
  f.in = desktop_input(0);
  f.in.windows = {DesktopWindow{0x10, {300, 400, 1300, 1100}, 1}, DesktopWindow{0x20, {1200, 250, 2200, 900}, 1}};
  f.world = new_world(0x5eed, 1);
  measure_frames(state, f);
}
BENCHMARK(BM_FrameQuiet)->Unit(benchmark::kMicrosecond)->UseManualTime();

// A desktop of n overlapping windows on the monitor, front first, as a seeded draw: widths 300 to
// 1100 px, heights 200 to 800 px, every top on the screen.
std::vector<DesktopWindow> desktop_windows(std::size_t n) {
  std::uint64_t rng = 0x51ab1e5eedULL;
  std::vector<DesktopWindow> out;
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t w = 300 + static_cast<std::int32_t>(800 * uniform(rng));
    const std::int32_t h = 200 + static_cast<std::int32_t>(600 * uniform(rng));
    const std::int32_t l = static_cast<std::int32_t>(static_cast<float>(SW - w) * uniform(rng));
    const std::int32_t t = 40 + static_cast<std::int32_t>(static_cast<float>(SH - 80 - h) * uniform(rng));
    out.push_back(DesktopWindow{0x1000 + 0x10 * i, {l, t, l + w, t + h}, 1});
  }
  return out;
}

// Whole frames over n windows after twenty seconds of snow at the amount's rate (tenths in the
// second argument).
void BM_FrameWindows(benchmark::State& state) {
  Frame f;
  f.in = desktop_input(static_cast<float>(state.range(1)) / 10);
  f.in.windows = desktop_windows(static_cast<std::size_t>(state.range(0)));
  f.world = new_world(0x5eed, 1);
  for (int i = 0; i < 20 * 60; ++i) step(f.world, f.in);
  measure_frames(state, f);
  state.counters["windows"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_FrameWindows)
    ->ArgsProduct({{2, 20, 100, 300}, {10, 32}})
    ->ArgNames({"windows", "rate_x10"})
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();

// The snow switched off over 20 windows after a minute of snow at the default amount, once
// everything in the air has landed: a running frame over settled snow.
World settled_world(FrameInput& in) {
  World w = new_world(0x5eed, 1);
  in.rate = 1;
  for (int i = 0; i < 60 * 60; ++i) step(w, in);
  in.rate = 0;
  for (int i = 0; i < 60 * 60 && !w.particles.empty(); ++i) step(w, in);
  return w;
}

void BM_FrameSnowOff(benchmark::State& state) {
  Frame f;
  f.in = desktop_input(0);
  f.in.windows = desktop_windows(20);
  f.world = settled_world(f.in);
  measure_frames(state, f);
}
BENCHMARK(BM_FrameSnowOff)->Unit(benchmark::kMicrosecond)->UseManualTime();

// The check a running frame makes of a World at rest (the longest: every pile is read).
void BM_RestCheck(benchmark::State& state) {
  FrameInput in = desktop_input(0);
  in.windows = desktop_windows(20);
  World w = settled_world(in);
  for (int i = 0; i < 600 * 60 && !world_at_rest(w); ++i) step(w, in);
  bool rest = false;
  measure(state, [&] {
    rest = world_at_rest(w);
    benchmark::DoNotOptimize(rest);
  });
  state.counters["at_rest"] = rest ? 1 : 0;
}
BENCHMARK(BM_RestCheck)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace
}  // namespace korvel

BENCHMARK_MAIN();
