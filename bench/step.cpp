// One step of a blizzard with the particle list at its limit, over two 2560 x 1440 monitors
// with 20 windows, their piles as they come or full. Reports the time per step and the heap
// allocations per step once warm.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "sim/sim.h"

namespace {

std::atomic<std::size_t> allocations{0};

}  // namespace

// Every allocation of the process is counted; the replaced new and delete pair with malloc and
// free, which the compiler cannot see through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace korvel {
namespace {

FrameInput blizzard_input() {
  FrameInput in;
  in.monitors = {{{0, 0, 2560, 1440}, {0, 0, 2560, 1400}}, {{2560, 0, 5120, 1440}, {2560, 0, 5120, 1400}}};
  // Twenty overlapping windows across both monitors, front first.
  for (std::uint64_t i = 0; i < 20; ++i) {
    const std::int32_t l = static_cast<std::int32_t>(120 + (i * 241) % 4300);
    const std::int32_t t = static_cast<std::int32_t>(150 + (i * 137) % 800);
    in.windows.push_back({0x10000 + i * 16, {l, t, l + 500 + static_cast<std::int32_t>(i % 5) * 90, t + 400}, 1});
  }
  in.dt = 1.0f / 60;
  in.rate = 3.2f;
  in.cursor_valid = 1;
  in.cursor = {1300, 700};
  return in;
}

// What the window phase leaves for these windows: a surface each and a pile with some snow.
void add_window_state(World& world, const FrameInput& in) {
  for (std::size_t k = 0; k < in.windows.size(); ++k) {
    const DesktopWindow& d = in.windows[k];
    int n = 0;
    for (std::size_t j = 0; j < k; ++j) {
      const Rect& a = in.windows[j].frame;
      if (a.l < d.frame.r && d.frame.l < a.r && a.t < d.frame.b && d.frame.t < a.b) ++n;
    }
    world.surfaces.push_back({d.frame, d.hwnd, 0.3f + 0.5f * std::pow(0.5f, static_cast<float>(n)) + 0.001f});
    Pile p;
    p.rect = d.frame;
    p.prev_top = static_cast<float>(d.frame.t);
    p.prev_left = static_cast<float>(d.frame.l);
    p.heights.assign(static_cast<std::size_t>((d.frame.r - d.frame.l) / 2), 4.0f);
    world.piles[d.hwnd] = std::move(p);
  }
}

// Steps the warm world once per iteration, counting the allocations and the particles.
void measure_steps(benchmark::State& state, World& world, const FrameInput& in) {
  const std::size_t before = allocations.load();
  std::size_t particles = 0;
  for (auto _ : state) {
    step(world, in);
    particles += world.particles.size();
  }
  const double steps = static_cast<double>(state.iterations());
  state.counters["allocs_per_step"] = static_cast<double>(allocations.load() - before) / steps;
  state.counters["particles"] = static_cast<double>(particles) / steps;
}

void BM_StepBlizzardAtTheLimit(benchmark::State& state) {
  const FrameInput in = blizzard_input();
  World world = new_world(0x5eed, 1);
  world.blizzard = true;
  world.storm = 1;
  add_window_state(world, in);
  while (world.particles.size() < MAX_PARTICLES - 200) step(world, in);
  for (int i = 0; i < 600; ++i) step(world, in);  // warm: every list has grown to its size

  measure_steps(state, world, in);
}

BENCHMARK(BM_StepBlizzardAtTheLimit)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same blizzard with every window pile and both ground piles full to their caps, so that
// every landing spreads outward and every impact meets deep snow.
void BM_StepBlizzardFullPiles(benchmark::State& state) {
  const FrameInput in = blizzard_input();
  World world = new_world(0x5eed, 1);
  world.blizzard = true;
  world.storm = 1;
  add_window_state(world, in);
  const auto fill = [&world] {
    for (auto& [hwnd, pile] : world.piles) pile.heights.assign(pile.heights.size(), 16.0f);
    for (GroundPile& g : world.ground_piles) g.heights.assign(g.heights.size(), 26.0f);
  };
  while (world.particles.size() < MAX_PARTICLES - 200) step(world, in);
  fill();
  for (int i = 0; i < 600; ++i) step(world, in);
  fill();

  measure_steps(state, world, in);
}

BENCHMARK(BM_StepBlizzardFullPiles)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace korvel

BENCHMARK_MAIN();
