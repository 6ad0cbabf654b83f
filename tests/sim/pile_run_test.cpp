/*
 * Checks how window tops and monitor floors are divided into the pixel runs on which snow can lie,
 * and what happens to ground snow and figure groups when the monitors change. The run tests set up
 * piles first, because lay_out_pile_runs takes the window list front first and ties each window
 * run to an existing pile by its key. The ground tests call sync_ground repeatedly on one world,
 * so each call is judged against the state the previous one left. One of them repeats the check
 * through step.
 */
#include <gtest/gtest.h>

#include "sim/sim.h"
#include "support/sim_frames.h"

namespace korvel {
namespace {

using test::test_world;

// A world on one 1920 x 1080 monitor with a pile for every window that may carry snow.
World with_piles(const std::vector<DesktopWindow>& windows, float scale = 1) {
  World w = test_world(1, scale);
  sync_ground(w, {test::monitor({0, 0, 1920, 1080})});
  for (const DesktopWindow& d : windows) {
    Pile p;
    p.rect = d.frame;
    // One height per 2 px of width; an odd last pixel gets no column.
    p.heights.assign(static_cast<std::size_t>((d.frame.r - d.frame.l) / 2), 0.0f);
    // Windows without the flag or narrower than 4 px get no pile here, yet they stay in the list
    // given to lay_out_pile_runs and can still hide others.
    if (d.top && d.frame.r - d.frame.l >= 4) w.piles[d.hwnd] = p;
  }
  return w;
}

std::vector<PileRun> window_runs(const World& w) {
  std::vector<PileRun> runs;
  for (const PileRun& r : w.pile_runs) {
    if (r.kind == RunKind::Window) runs.push_back(r);
  }
  return runs;
}

struct Span {
  std::uint64_t key;
  std::int32_t x0, x1;
  friend bool operator==(const Span&, const Span&) = default;
};

// Keeps the order of pile_runs, so comparing two lists also checks that front windows come first
// and that the pieces of one window go from left to right.
std::vector<Span> spans(const World& w) {
  std::vector<Span> out;
  for (const PileRun& r : window_runs(w)) out.push_back({r.key, r.x0, r.x1});
  return out;
}

TEST(PileRuns, WindowsInFrontHideTheRunsBehindThem) {
  struct Case {
    const char* name;
    std::vector<DesktopWindow> windows;  // front first
    std::vector<Span> expected;
  };
  // A front window covers a line at y = 300 if its top is above 300 and its bottom is at 300 or
  // lower. Covering 200 to 260 of a line from 100 to 500 leaves 100 to 200 and 260 to 500.
  const Case cases[] = {
      {"one window", {{1, {100, 300, 500, 700}, 1}}, {{1, 100, 500}}},
      {"front window covers the right half",
       {{2, {300, 200, 800, 900}, 1}, {1, {100, 300, 500, 700}, 1}},
       {{2, 300, 800}, {1, 100, 300}}},
      {"front window in the middle splits the line",
       {{2, {200, 250, 260, 900}, 1}, {1, {100, 300, 500, 700}, 1}},
       {{2, 200, 260}, {1, 100, 200}, {1, 260, 500}}},
      {"a window without the snow flag still hides",
       {{2, {50, 100, 450, 900}, 0}, {1, {100, 300, 500, 700}, 1}},
       {{1, 450, 500}}},
      {"top exactly on the line does not cover",
       {{2, {100, 300, 500, 900}, 1}, {1, {0, 300, 600, 700}, 1}},
       {{2, 100, 500}, {1, 0, 600}}},
      {"bottom exactly on the line covers",
       {{2, {150, 100, 350, 300}, 1}, {1, {100, 300, 500, 700}, 1}},
       {{2, 150, 350}, {1, 100, 150}, {1, 350, 500}}},
      {"a 1-px remainder makes no run",
       {{2, {101, 200, 800, 900}, 1}, {1, {100, 300, 500, 700}, 1}},
       {{2, 101, 800}}},
      {"clipped to the screen", {{1, {-50, 300, 2000, 700}, 1}}, {{1, 0, 1920}}},
      {"top near the screen top or at its bottom",
       {{1, {100, 2, 500, 700}, 1}, {2, {100, 1080, 500, 1200}, 1}, {3, {600, 3, 900, 700}, 1}},
       {{3, 600, 900}}},
      {"too narrow or no flag: no pile, no run", {{1, {100, 300, 103, 700}, 1}, {2, {200, 300, 600, 700}, 0}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = with_piles(c.windows);
    lay_out_pile_runs(w, c.windows);
    EXPECT_EQ(spans(w), c.expected);
    for (const PileRun& r : window_runs(w)) {
      // Base and origin come from the whole pile, not from the visible piece. The run from 260 to
      // 500 keeps origin 100, so it starts at column (260 - 100) / 2 = 80.
      const auto it = w.piles.find(r.key);
      ASSERT_NE(it, w.piles.end());
      EXPECT_EQ(r.base, it->second.rect.t);
      EXPECT_EQ(r.origin, it->second.rect.l);
    }
  }
}

TEST(PileRuns, GroundRunsComeLastOnePerMonitor) {
  World w = test_world();
  sync_ground(w, {test::monitor({0, 0, 1920, 1080}), test::monitor({1920, 0, 3841, 1200}, 30)});
  const std::vector<DesktopWindow> windows = {{1, {100, 300, 500, 700}, 1}};
  w.piles[1].rect = windows[0].frame;
  w.piles[1].heights.assign(200, 0);
  lay_out_pile_runs(w, windows);
  ASSERT_EQ(w.pile_runs.size(), 3u);
  EXPECT_EQ(w.pile_runs[0].kind, RunKind::Window);
  const PileRun g0 = w.pile_runs[1], g1 = w.pile_runs[2];
  EXPECT_EQ(g0, (PileRun{RunKind::Ground, 0, 1040, 0, 1920, 0, 0, 0}));
  // The base is 1200 - 30 = 1170. The monitor is 1921 px wide, which holds 960 columns of 2 px, so
  // the run ends at 3840 and not at 3841.
  EXPECT_EQ(g1, (PileRun{RunKind::Ground, 1, 1170, 1920, 3840, 1920, 0, 0}));  // whole columns only

  // Window 1 still has its pile, but without an entry in the window list it gets no run.
  lay_out_pile_runs(w, {});
  EXPECT_EQ(w.pile_runs.size(), 2u);  // rebuilt, not appended
}

TEST(PileRuns, FreeCorners) {
  struct Case {
    const char* name;
    std::vector<DesktopWindow> windows;  // the last is the window under test
    std::uint8_t left_free, right_free;
  };
  // For the corner at (100, 300) the band spans x from 91 to 100 and y from 282 to 304, and a
  // front window that only touches its edge leaves the corner free. The screen's side is stricter:
  // a distance of exactly 9 px already takes the corner.
  const Case cases[] = {
      {"alone", {{1, {100, 300, 500, 700}, 1}}, 1, 1},
      {"within 9 px of the screen's sides", {{1, {9, 300, 1911, 700}, 1}}, 0, 0},
      {"just beyond 9 px", {{1, {10, 300, 1910, 700}, 1}}, 1, 1},
      {"front window reaching into the band left of the corner",
       {{2, {50, 250, 92, 305}, 1}, {1, {100, 300, 500, 700}, 1}}, 0, 1},
      {"front window ending 9 px before the corner", {{2, {50, 250, 91, 305}, 1}, {1, {100, 300, 500, 700}, 1}}, 1, 1},
      {"front window wholly above the band", {{2, {50, 200, 92, 282}, 1}, {1, {100, 300, 500, 700}, 1}}, 1, 1},
      {"front window just reaching the band from above", {{2, {50, 200, 92, 283}, 1}, {1, {100, 300, 500, 700}, 1}}, 0, 1},
      {"front window below the band", {{2, {505, 304, 600, 700}, 1}, {1, {100, 300, 500, 700}, 1}}, 1, 1},
      {"front window inside the band right of the corner", {{2, {505, 303, 600, 700}, 1}, {1, {100, 300, 500, 700}, 1}}, 1, 0},
      {"covered end is not a corner", {{2, {450, 200, 800, 900}, 1}, {1, {100, 300, 500, 700}, 1}}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = with_piles(c.windows);
    lay_out_pile_runs(w, c.windows);
    const std::uint64_t key = c.windows.back().hwnd;
    const PileRun* run = nullptr;
    for (const PileRun& r : w.pile_runs) {
      // Keeps the first match, the leftmost run, since only that one can begin at the window's
      // left corner.
      if (r.kind == RunKind::Window && r.key == key) run = run ? run : &r;
    }
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->left_free, c.left_free);
    std::uint8_t right = 0;
    for (const PileRun& r : w.pile_runs) {
      if (r.kind == RunKind::Window && r.key == key) right = r.right_free;  // the last run of the window
    }
    EXPECT_EQ(right, c.right_free);
  }
}

TEST(PileRuns, ColumnHeightsOutsideThePileAreZero) {
  const std::vector<float> h = {1, 2, 3};
  // The results fit (x - origin) / 2 in integers, which rounds toward zero: 99 gives -1 / 2 = 0,
  // 98 gives -1 and 106 gives 3, both outside the three columns.
  EXPECT_EQ(column_height_at(&h, 100, 98), 0);
  EXPECT_EQ(column_height_at(&h, 100, 99), 1);  // one pixel left of the pile reads column 0
  EXPECT_EQ(column_height_at(&h, 100, 101), 1);
  EXPECT_EQ(column_height_at(&h, 100, 104), 3);
  EXPECT_EQ(column_height_at(&h, 100, 106), 0);  // past the last column
  EXPECT_EQ(column_height_at(nullptr, 100, 101), 0);
}

TEST(GroundPiles, RebuiltOnlyWhenAMonitorChanges) {
  World w = test_world();
  sync_ground(w, {test::monitor({0, 0, 3, 100}), test::monitor({10, 0, 1930, 1080})});
  ASSERT_EQ(w.ground_piles.size(), 2u);
  EXPECT_EQ(w.ground_piles[0].heights.size(), 1u);
  EXPECT_EQ(w.ground_piles[1].heights.size(), 960u);
  EXPECT_EQ(w.ground_piles[1].origin, 10);
  EXPECT_EQ(w.ground_piles[1].base, 1040);
  // The screen is the box around both monitors, including the gap between x = 3 and x = 10.
  EXPECT_EQ(w.screen, (Rect{0, 0, 1930, 1080}));

  w.ground_piles[1].heights[5] = 7;
  sync_ground(w, {test::monitor({0, 0, 3, 100}), test::monitor({10, 0, 1930, 1080})});
  EXPECT_EQ(w.ground_piles[1].heights[5], 7);  // the same list keeps the snow

  sync_ground(w, {test::monitor({0, 0, 3, 100}), test::monitor({10, 0, 1930, 1080}, 41)});
  EXPECT_EQ(w.ground_piles[1].heights[5], 0);  // one work-area edge rebuilds every pile

  sync_ground(w, {});
  EXPECT_TRUE(w.ground_piles.empty());
  EXPECT_EQ(w.screen, Rect{});

  // The step does the same with the frame's monitors: a second monitor empties the first pile.
  World s = test_world();
  // The first step creates the ground pile that the next line fills. With a rate of 0 no new snow
  // falls, so the heights can be compared exactly.
  step(s, test::Frames().rate(0));
  s.ground_piles[0].heights.assign(960, 5.0f);
  step(s, test::Frames().rate(0));
  EXPECT_EQ(s.ground_piles[0].heights[10], 5);
  step(s, test::Frames().rate(0).add_monitor({1920, 0, 3840, 1080}));
  ASSERT_EQ(s.ground_piles.size(), 2u);
  EXPECT_EQ(s.ground_piles[0].heights[10], 0);
  EXPECT_EQ(s.ground_piles[1].origin, 1920);
  EXPECT_EQ(s.ground_piles[1].base, 1040);
}

TEST(GroundPiles, GroundGroupsAfterAMonitorChange) {
  World w = test_world();
  sync_ground(w, {test::monitor({0, 0, 1920, 1080}), test::monitor({1920, 0, 3840, 1080})});
  for (std::uint32_t id = 1; id <= 4; ++id) {
    Figure f;
    f.id = id;
    f.state = FigureState::Grouped;
    w.figures.push_back(std::move(f));
  }
  FigureGroup idle;
  idle.support_kind = SupportKind::Ground;
  idle.support_key = 0;
  idle.members = {1, 2};
  FigureGroup walking = idle;
  walking.state = GroupState::Leaving;
  walking.support_key = 1;
  walking.members = {3};
  FigureGroup on_window = idle;
  // The copy keeps support key 0, the same as the idle ground group, so only its kind spares it
  // when the ground changes.
  on_window.support_kind = SupportKind::Window;
  on_window.members = {4};
  w.figure_groups = {idle, walking, on_window};

  // The first monitor is unchanged, but the idle group on it still falls and its figures come
  // loose. The leaving group survives and moves from key 1, which no longer names a ground pile,
  // to key 0.
  sync_ground(w, {test::monitor({0, 0, 1920, 1080})});  // the second monitor is gone
  ASSERT_EQ(w.figure_groups.size(), 2u);
  EXPECT_EQ(w.figure_groups[0].members, std::vector<std::uint32_t>{3});
  EXPECT_EQ(w.figure_groups[0].support_key, 0u);
  EXPECT_EQ(w.figure_groups[1].support_kind, SupportKind::Window);
  EXPECT_EQ(w.figures[0].state, FigureState::Loose);
  EXPECT_EQ(w.figures[1].state, FigureState::Loose);
  EXPECT_EQ(w.figures[2].state, FigureState::Grouped);

  sync_ground(w, {});
  ASSERT_EQ(w.figure_groups.size(), 1u);  // without ground every ground group falls
  EXPECT_EQ(w.figures[2].state, FigureState::Loose);
}

}  // namespace
}  // namespace korvel
