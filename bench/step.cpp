// One step of a blizzard with the particle list at its limit, over two 2560 x 1440 monitors
// with 20 windows, their piles as they come or full; and one step of a lived-in desktop: heavy
// snow, snowmen and snowballs on windows and the ground, two trees partly under windows, a
// cursor sweeping through the snow, one window dragged to and fro and another resized live.
// Reports the time per step and the heap allocations per step once warm (the aim is none).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "core/pi.h"
#include "counting_new.h"
#include "sim/figures.h"
#include "sim/icicles.h"
#include "sim/sim.h"
#include "tree/tree_place.h"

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
    p.icicles.reserve(ICICLE_ROOM);  // as the window phase makes its piles
    world.piles[d.hwnd] = std::move(p);
  }
}

// Steps the warm world once per iteration, counting the allocations and the particles.
void measure_steps(benchmark::State& state, World& world, const FrameInput& in) {
  const std::uint64_t before = g_allocs.load();
  std::size_t particles = 0;
  for (auto _ : state) {
    step(world, in);
    particles += world.particles.size();
  }
  const double steps = static_cast<double>(state.iterations());
  state.counters["allocs_per_step"] = static_cast<double>(g_allocs.load() - before) / steps;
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

// The lived-in desktop at frame `frame`: every motion repeats every 480 frames, so that a warm
// world has seen all of it.
constexpr std::uint64_t DRAGGED = 0x2000, RESIZED = 0x3000;
constexpr int SCENE_PERIOD = 480;

// Fills `in` in place, so that its lists keep their storage.
void lived_in_input(FrameInput& in, int frame) {
  in.monitors.clear();
  in.monitors.push_back({{0, 0, 2560, 1440}, {0, 0, 2560, 1400}});
  in.monitors.push_back({{2560, 0, 5120, 1440}, {2560, 0, 5120, 1400}});
  in.windows.clear();
  const int k = frame % SCENE_PERIOD;
  const int tri = k < SCENE_PERIOD / 2 ? k : SCENE_PERIOD - k;  // 0..240 and back
  // Dragged at 300 px/s to and fro, so its snow and its snowmen ride along.
  const std::int32_t dl = 300 + 5 * tri;
  in.windows.push_back({DRAGGED, {dl, 600, dl + 520, 1000}, 1});
  // Resized live by 2 px a frame.
  const std::int32_t rw = 400 + 2 * (tri % 120);
  in.windows.push_back({RESIZED, {2900, 500, 2900 + rw, 900}, 1});
  // Two windows standing over the trees' lower tiers.
  in.windows.push_back({0x4000, {150, 1100, 650, 1380}, 1});
  in.windows.push_back({0x5000, {1650, 1000, 2150, 1300}, 1});
  in.windows.push_back({0x6000, {3800, 300, 4700, 1000}, 1});
  in.dt = 1.0f / 60;
  in.rate = 2.2f;
  in.cursor_valid = 1;
  // Sweeping along the ground snow at 1200 px/s, to and fro.
  in.cursor = {static_cast<float>(800 + 10 * (tri % 120)), 1396};
}

// A ball of radius r at x on a group's support, holding half a disc of snow.
std::uint32_t add_ball(World& w, float x, float r, FigureState state) {
  Figure f;
  f.id = next_figure_identity(w);
  f.x = x;
  f.r = r;
  f.snow = PI * r * r / 2;
  f.state = state;
  w.figures.push_back(std::move(f));
  return w.figures.back().id;
}

void add_snowman(World& w, SupportKind kind, std::uint64_t key, float support_x, float x) {
  FigureGroup g;
  g.members = {add_ball(w, x, 14, FigureState::Grouped), add_ball(w, x, 10, FigureState::Grouped),
               add_ball(w, x, 7, FigureState::Grouped)};
  find_figure(w, g.members.back())->dress = std::make_unique<FigureDress>(make_dress(w));
  g.support_kind = kind;
  g.support_key = key;
  g.support_x = support_x;
  g.id = next_figure_identity(w);
  w.figure_groups.push_back(std::move(g));
}

void add_snowball(World& w, SupportKind kind, std::uint64_t key, float support_x, float x) {
  FigureGroup g;
  g.members = {add_ball(w, x, 9, FigureState::Grouped)};
  g.support_kind = kind;
  g.support_key = key;
  g.support_x = support_x;
  g.id = next_figure_identity(w);
  w.figure_groups.push_back(std::move(g));
}

Tree shown_tree(std::size_t index, float share, const Rect& area) {
  Tree t;
  t.config_index = index;
  t.spec.on = true;
  t.spec.place = {TreePlaceKind::At, share};
  t.placement = place_tree(t.spec, area, area.b);
  t.progress = 1;
  return t;
}

void BM_StepLivedInDesktop(benchmark::State& state) {
  World world = new_world(0x5eed, 1);
  FrameInput in;
  int frame = 0;
  lived_in_input(in, frame++);
  step(world, in);
  const Rect work{0, 0, 2560, 1400};
  world.trees.push_back(shown_tree(0, 0.15f, work));
  world.trees.push_back(shown_tree(1, 0.7f, work));
  world.trees_synced = true;
  add_snowman(world, SupportKind::Window, DRAGGED, 200, 500);
  add_snowman(world, SupportKind::Window, 0x6000, 400, 4200);
  add_snowman(world, SupportKind::Ground, 1, 4000, 4000);
  add_snowball(world, SupportKind::Ground, 0, 1300, 1300);
  add_snowball(world, SupportKind::Window, 0x5000, 100, 1750);
  for (auto& [hwnd, pile] : world.piles) pile.heights.assign(pile.heights.size(), 6.0f);
  for (GroundPile& g : world.ground_piles) g.heights.assign(g.heights.size(), 10.0f);
  // Warm: the particle list at its steady size and every scratch list grown to its size.
  for (int i = 0; i < 8 * SCENE_PERIOD; ++i) {
    lived_in_input(in, frame++);
    step(world, in);
  }

  const std::uint64_t before = g_allocs.load();
  std::size_t particles = 0;
  for (auto _ : state) {
    lived_in_input(in, frame++);
    step(world, in);
    particles += world.particles.size();
  }
  const double steps = static_cast<double>(state.iterations());
  state.counters["allocs_per_step"] = static_cast<double>(g_allocs.load() - before) / steps;
  state.counters["particles"] = static_cast<double>(particles) / steps;
  state.counters["figures"] = static_cast<double>(world.figures.size());
}

BENCHMARK(BM_StepLivedInDesktop)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace korvel

BENCHMARK_MAIN();
