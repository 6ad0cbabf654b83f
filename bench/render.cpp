// Drawing a blizzard at the particle limit with full piles on a 2560 x 1440 screen: the scene
// build, a full frame of the CPU rasteriser, and frames in which nothing moved. Each reports the
// heap allocations it made per iteration once warm ("allocs").
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <span>

#include "counting_new.h"
#include "render/raster.h"
#include "scene/scene.h"
#include "sim/sim.h"
#include "../tests/support/scattered_snow.h"

namespace korvel {
namespace {

constexpr std::int32_t SW = 2560, SH = 1440;

// Five overlapping windows and the ground, every pile deep, and 16000 particles in the air.
World blizzard_world(bool with_particles, std::uint64_t seed = 0x1234567) {
  World w = new_world(99, 1);
  w.time = 100;
  const Rect rects[] = {{200, 300, 1100, 1000}, {900, 200, 1900, 900}, {1700, 400, 2400, 1200},
                        {100, 800, 800, 1350}, {1300, 700, 2100, 1300}};
  std::uint64_t hwnd = 0x100;
  for (const Rect& rc : rects) {
    w.windows.push_back(WindowRect{hwnd, rc});
    w.surfaces.push_back(Surface{rc, hwnd, 0.5f});
    Pile pile;
    pile.rect = rc;
    for (int i = 0; i < (rc.r - rc.l) / 2; ++i) pile.heights.push_back(14 + 6 * std::sin(static_cast<float>(i) * 0.07f));
    pile.icicles = {Icicle{60, 18, 20, 5, 2, 0.3f}, Icicle{300, 12, 16, 4, -1, 2}};
    w.piles.emplace(hwnd, pile);
    w.pile_runs.push_back(PileRun{RunKind::Window, hwnd, rc.t, rc.l, rc.r, rc.l, 0, 0});
    hwnd += 0x10;
  }
  w.corner_radius = 8;
  w.ground_piles = {GroundPile{std::vector<float>(SW / 2, 40), 0, SH - 40}};
  w.pile_runs.push_back(PileRun{RunKind::Ground, 0, SH - 40, 0, SW, 0, 0, 0});
  for (int i = 0; i < 40; ++i)
    w.splats.push_back(Splat{static_cast<float>(60 * i), 300, 0.1f, 0.5f, 6, 0});
  if (!with_particles) return w;
  test::scatter_snow(w, MAX_PARTICLES, SW, SH, seed);
  return w;
}

void report_allocs(benchmark::State& state, std::uint64_t before) {
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(g_allocs.load() - before),
                                                benchmark::Counter::kAvgIterations);
}

void BM_BuildScene(benchmark::State& state) {
  World w = blizzard_world(true);
  build_scene(w);  // warm: the lists reach their working size
  const std::uint64_t before = g_allocs.load();
  for (auto _ : state) benchmark::DoNotOptimize(build_scene(w).cmds.data());
  report_allocs(state, before);
  state.counters["cmds"] = static_cast<double>(w.draw_list.cmds.size());
}
BENCHMARK(BM_BuildScene)->Unit(benchmark::kMicrosecond);

// Draws the lists in turn into a 2560 x 1440 buffer, one per iteration: with two lists each call
// clears what the one before drew and draws everything again; with one, every call after the
// first repeats the last.
void raster_repeatedly(benchmark::State& state, std::span<const DrawList> lists) {
  std::vector<std::uint32_t> px(static_cast<std::size_t>(SW) * SH, 0);
  RasterState st = new_raster_state();
  std::size_t next = 0;
  auto draw_next = [&] {
    raster_cpu(st, lists[next], px, SW, SH, 0, 0);
    next = (next + 1) % lists.size();
  };
  // Warm: both rectangle lists (they swap every call), the bins and the kept list reach their
  // working size.
  for (int i = 0; i < 4; ++i) draw_next();
  const std::uint64_t before = g_allocs.load();
  for (auto _ : state) {
    draw_next();
    benchmark::DoNotOptimize(px.data());
  }
  report_allocs(state, before);
  state.counters["dirty_rects"] = static_cast<double>(st.dirty.size());
}

// A full blizzard frame: two blizzards of other flakes in turn, so that every frame differs
// from the one before, as when the snow falls.
void BM_RasterFullFrame(benchmark::State& state) {
  World a = blizzard_world(true), b = blizzard_world(true, 0x7654321);
  const DrawList lists[] = {build_scene(a), build_scene(b)};
  raster_repeatedly(state, lists);
}
BENCHMARK(BM_RasterFullFrame)->Unit(benchmark::kMicrosecond);

// Nothing on the screen and nothing to draw: the overlay reports no change.
void BM_RasterQuietFrame(benchmark::State& state) {
  const DrawList lists[] = {new_draw_list()};
  raster_repeatedly(state, lists);
}
BENCHMARK(BM_RasterQuietFrame)->Unit(benchmark::kMicrosecond);

// The snow has stopped: only the full piles are drawn, the same as last frame.
void BM_RasterStillPiles(benchmark::State& state) {
  World w = blizzard_world(false);
  const DrawList lists[] = {build_scene(w)};
  raster_repeatedly(state, lists);
}
BENCHMARK(BM_RasterStillPiles)->Unit(benchmark::kMicrosecond);

// The same with the scene built each frame.
void BM_SceneAndRasterStillPiles(benchmark::State& state) {
  World w = blizzard_world(false);
  std::vector<std::uint32_t> px(static_cast<std::size_t>(SW) * SH, 0);
  RasterState st = new_raster_state();
  for (int i = 0; i < 3; ++i) raster_cpu(st, build_scene(w), px, SW, SH, 0, 0);
  const std::uint64_t before = g_allocs.load();
  for (auto _ : state) {
    raster_cpu(st, build_scene(w), px, SW, SH, 0, 0);
    benchmark::DoNotOptimize(px.data());
  }
  report_allocs(state, before);
}
BENCHMARK(BM_SceneAndRasterStillPiles)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvel

BENCHMARK_MAIN();
