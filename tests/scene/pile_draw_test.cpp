#include "scene/pile_draw.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sim/sim.h"

namespace korvel {
namespace {

constexpr std::uint64_t HWND = 42;
constexpr Rect WIN{100, 300, 140, 500};  // 40 px wide: 20 height columns

// One window with a flat pile of the given height, its run over the whole top edge.
World window_world(float height, float corner_radius = 0) {
  World w = new_world(5, 1);
  w.corner_radius = corner_radius;
  w.windows = {WindowRect{HWND, WIN}};
  w.surfaces = {Surface{WIN, HWND, 0.801f}};
  Pile pile;
  pile.rect = WIN;
  pile.heights.assign(20, height);
  w.piles.emplace(HWND, pile);
  w.pile_runs = {PileRun{RunKind::Window, HWND, WIN.t, WIN.l, WIN.r, WIN.l, 0, 0}};
  return w;
}

struct Drawn {
  DrawList dl = new_draw_list();
  std::vector<float> scratch;
};

Drawn draw(const World& w) {
  Drawn d;
  draw_piles(w, d.dl, d.scratch);
  return d;
}

std::vector<int> spans_ramps(const DrawList& dl) {
  std::vector<int> out;
  for (const DrawCmd& c : dl.cmds)
    if (c.tag == DrawTag::Spans) out.push_back(c.sub);
  return out;
}

TEST(DrawPiles, ColumnsBelowTheThresholdAreEmpty) {
  // The noise of a window pile is at most 0.22 h: at 0.4 some columns fall below 0.35.
  Drawn d = draw(window_world(0.4f));
  ASSERT_EQ(spans_ramps(d.dl), (std::vector<int>{3, 2, 0, 1}));
  const DrawCmd& body = d.dl.cmds[2];
  int empty = 0, drawn = 0;
  for (std::uint32_t i = 0; i < body.count; ++i) {
    const Span& sp = d.dl.spans[body.first + i];
    const bool thin = d.scratch[i] < 0.35f;
    if (thin) {
      ++empty;
      for (std::uint32_t list = 0; list < 4; ++list) EXPECT_EQ(d.dl.spans[list * body.count + i], Span{});
    } else {
      ++drawn;
      EXPECT_EQ(sp.top, 300 - d.scratch[i]);
      EXPECT_EQ(sp.bottom, 301);
    }
  }
  EXPECT_GT(empty, 0);
  EXPECT_GT(drawn, 0);
  // A run whose every column is too thin adds nothing.
  EXPECT_TRUE(draw(window_world(0.2f)).dl.cmds.empty());
}

TEST(DrawPiles, RunsWithoutTheirPileAreSkipped) {
  World w = window_world(10);
  w.pile_runs.push_back(PileRun{RunKind::Window, 77, 300, 0, 50, 0, 0, 0});
  w.pile_runs.push_back(PileRun{RunKind::Ground, 3, 700, 0, 50, 0, 0, 0});
  EXPECT_EQ(spans_ramps(draw(w).dl), (std::vector<int>{3, 2, 0, 1}));
}

TEST(DrawPiles, FreeEndsHangOverOnlyWithSquareCorners) {
  World w = window_world(10);
  w.pile_runs[0].left_free = 1;
  w.pile_runs[0].right_free = 1;
  Drawn square = draw(w);
  EXPECT_EQ(spans_ramps(square.dl), (std::vector<int>{3, 2, 0, 1, 2, 0, 1, 2, 0, 1}));
  // Left overhang ends at the run's first column, right one starts past its last.
  const DrawCmd& left = square.dl.cmds[4];
  const DrawCmd& right = square.dl.cmds[7];
  EXPECT_EQ(left.v[0] + static_cast<float>(left.count), 100);
  EXPECT_EQ(right.v[0], 140);
  EXPECT_LE(left.count, 16u);

  World round = window_world(10, 8);
  round.pile_runs[0].left_free = 1;
  round.pile_runs[0].right_free = 1;
  EXPECT_EQ(spans_ramps(draw(round).dl), (std::vector<int>{3, 2, 0, 1}));
}

TEST(DrawPiles, RoundedCornersLowerAndThinTheSnow) {
  Drawn d = draw(window_world(10, 8));
  const DrawCmd& body = d.dl.cmds[2];
  const Span& first = d.dl.spans[body.first];
  const float v = 0.5f, r = 8;
  const float base = 300 + r - std::sqrt(r * r - (r - v) * (r - v));
  const float h = d.scratch[0] * (0.25f + 0.75f * std::sqrt(v / r));
  EXPECT_FLOAT_EQ(first.bottom, base + 1);
  EXPECT_FLOAT_EQ(first.top, base - h);
  const Span& middle = d.dl.spans[body.first + 20];
  EXPECT_FLOAT_EQ(middle.top, 300 - d.scratch[20]);
}

// Drawn as the scene draws them, with the window index current (and its window ranks).
Drawn draw_indexed(World& w) {
  refresh_window_index(w);
  Drawn d = draw(w);
  end_window_index(w);
  return d;
}

TEST(DrawPiles, WindowsInFrontCutTheSnowDown) {
  for (const bool indexed : {false, true}) {
    World w = window_world(30);
    // A window in front whose bottom edge lies 10 px above the pile's base.
    const Rect front{120, 200, 200, 290};
    w.windows.insert(w.windows.begin(), WindowRect{9, front});
    w.surfaces.push_back(Surface{front, 9, 0.801f});
    Drawn d = indexed ? draw_indexed(w) : draw(w);
    for (int x = 100; x < 120; ++x) EXPECT_GT(d.scratch[static_cast<std::size_t>(x - 100)], 9) << x << indexed;
    for (int x = 120; x < 140; ++x) EXPECT_LE(d.scratch[static_cast<std::size_t>(x - 100)], 9) << x << indexed;
    // The run of a window missing from the list has no occluders.
    w.windows.erase(w.windows.begin() + 1);
    Drawn e = indexed ? draw_indexed(w) : draw(w);
    EXPECT_GT(e.scratch[30], 9) << indexed;
    // Behind the window it was in front of, it is cut down again.
    w.windows.push_back(WindowRect{HWND, WIN});
    Drawn f = indexed ? draw_indexed(w) : draw(w);
    EXPECT_LE(f.scratch[30], 9) << indexed;
  }
}

TEST(DrawPiles, GroundRunsAreHiddenByEveryWindowOverThem) {
  World w = new_world(5, 1);
  w.ground_piles = {GroundPile{std::vector<float>(50, 20), 0, 700}};
  w.pile_runs = {PileRun{RunKind::Ground, 0, 700, 0, 100, 0, 1, 1}};
  const Rect win{40, 400, 60, 690};
  w.windows = {WindowRect{5, win}};
  w.surfaces = {Surface{win, 5, 0.801f}};
  Drawn d = draw(w);
  EXPECT_EQ(spans_ramps(d.dl).size(), 3u + 6u);  // free flags make the ground overhang here
  EXPECT_LE(d.scratch[50], 9);
  EXPECT_GT(d.scratch[20], 9);
}

TEST(DrawPiles, OnlyTheSparklesMoveWithTheClock) {
  World w = window_world(12);
  w.pile_runs[0] = PileRun{RunKind::Window, HWND, 300, 100, 140, 100, 0, 0};
  std::size_t with_sparkles = 0;
  Drawn first = draw(w);
  for (int step = 1; step < 200; ++step) {
    w.time = step * 0.37;
    Drawn d = draw(w);
    EXPECT_EQ(d.dl.spans, first.dl.spans);
    std::vector<DrawCmd> spans_only;
    for (const DrawCmd& c : d.dl.cmds) {
      if (c.tag == DrawTag::Spans) spans_only.push_back(c);
      else ++with_sparkles;
    }
    EXPECT_EQ(spans_only, std::vector<DrawCmd>(first.dl.cmds.begin(), first.dl.cmds.begin() + 4));
  }
  EXPECT_GT(with_sparkles, 0u);
}

}  // namespace
}  // namespace korvel
