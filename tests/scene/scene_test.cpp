/*
 * Checks the draw commands made from a World as data, without turning them into pixels and without
 * stepping the simulation. Tests fill in a World by hand or through a builder, call draw_particles
 * for one layer or build_scene for the frame, then read tags, colours and positions from the
 * returned list. Several change one thing in the same World and draw again, so the later
 * expectations depend on the edits before them. build_scene hands out a reference, so a list that
 * must outlive the next call has to be copied.
 */
#include "scene/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "scene/figure_draw.h"
#include "sim/figures.h"
#include "sim/sim.h"
#include "support/figure_fixture.h"
#include "support/particle_fixture.h"

namespace korvel {
namespace {

Particle flake(float x, float y, float depth, float radius = 1.5f) {
  return test::make_particle({.x = x, .y = y, .radius = radius, .alpha = 0.9f, .depth = depth});
}

std::vector<DrawTag> tags(const DrawList& dl) {
  std::vector<DrawTag> out;
  for (const DrawCmd& c : dl.cmds) out.push_back(c.tag);
  return out;
}

// Stricter than comparing values: a 0 that turned into -0 counts as a difference, while a NaN with
// the same bits does not. Sizes are compared first so that memcmp never reads past the shorter
// list, and empty lists skip it because their data pointer may be null.
bool same_bytes(const DrawList& a, const DrawList& b) {
  auto eq = [](const auto& x, const auto& y) {
    return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(x[0])) == 0);
  };
  return eq(a.cmds, b.cmds) && eq(a.points, b.points) && eq(a.spans, b.spans);
}

// Both limits belong to the middle layer: 0.3 and 0.8 stay in it, 0.29 and 0.81 leave it. A NaN
// depth compares false with any limit and must still be drawn exactly once, in the middle.
TEST(DrawParticles, FlakesFallIntoThreeLayersByDepth) {
  const struct {
    float depth;
    Layer layer;
  } cases[] = {{0.29f, Layer::Back}, {0.3f, Layer::Middle}, {0.8f, Layer::Middle}, {0.81f, Layer::Front},
               {std::nanf(""), Layer::Middle}};
  for (const auto& c : cases) {
    World w = new_world(7, 1);
    w.particles.push_back(flake(50, 50, c.depth));
    for (Layer layer : {Layer::Back, Layer::Middle, Layer::Front}) {
      DrawList dl = new_draw_list();
      draw_particles(w, dl, layer);
      EXPECT_EQ(dl.cmds.empty(), layer != c.layer) << c.depth << " layer " << static_cast<int>(layer);
      if (dl.cmds.empty()) continue;
      const DrawCmd& cmd = dl.cmds[0];
      if (layer == Layer::Back) {
        // The alpha is taken from the command itself, so only red, green and blue are pinned here.
        EXPECT_EQ(cmd.color, rgba(205, 220, 245, cmd.color.a));
      }
      EXPECT_EQ(cmd.sub, static_cast<std::uint8_t>(layer == Layer::Front ? SpriteKind::SoftDisc : SpriteKind::Glow));
    }
  }
}

// The left and top edges hide a flake, the right and bottom ones do not: (100, 100) is gone, while
// x = 200 and y = 200 still show. The near flake at (150, 150) is drawn although it lies inside
// the window, as the front layer is not hidden.
TEST(DrawParticles, FlakesBehindAWindowAreHiddenUpToItsOpenEdges) {
  World w = new_world(7, 1);
  w.surfaces.push_back(Surface{Rect{100, 100, 200, 200}, 5, 0.5f});
  w.particles = {flake(150, 150, 0.1f), flake(200, 150, 0.1f), flake(150, 200, 0.5f), flake(100, 100, 0.5f),
                 flake(150, 150, 0.9f)};
  DrawList back = new_draw_list(), middle = new_draw_list(), front = new_draw_list();
  draw_particles(w, back, Layer::Back);
  draw_particles(w, middle, Layer::Middle);
  draw_particles(w, front, Layer::Front);
  ASSERT_EQ(back.cmds.size(), 1u);
  EXPECT_EQ(back.cmds[0].v[0], 200);
  ASSERT_EQ(middle.cmds.size(), 1u);
  EXPECT_EQ(middle.cmds[0].v[1], 200);
  EXPECT_EQ(front.cmds.size(), 1u);
}

TEST(DrawParticles, EachKindHasItsShapes) {
  World w = new_world(7, 2);
  Particle clump = flake(10, 10, 0.5f, 3);
  clump.kind = ParticleKind::Clump;
  clump.alpha = 0;  // clumps are opaque whatever their alpha
  Particle drop = clump;
  drop.kind = ParticleKind::Drop;
  Particle icicle = clump;
  icicle.kind = ParticleKind::FallingIcicle;
  icicle.length = 12;
  Particle fast = flake(10, 10, 0.9f, 0.4f);
  fast.vy = 2000;  // a streak, at half the alpha of a 0.8 px flake
  fast.crystal = 1;
  w.particles = {clump, drop, icicle, fast};
  DrawList dl = new_draw_list();
  // The middle pass comes first, so the fast flake at depth 0.9 supplies the last three commands:
  // its streak, its disc and its crystal. The indices below rely on this order.
  draw_particles(w, dl, Layer::Middle);
  draw_particles(w, dl, Layer::Front);
  EXPECT_EQ(tags(dl), (std::vector<DrawTag>{DrawTag::Sprite, DrawTag::Sprite, DrawTag::Ellipse, DrawTag::Sprite,
                                            DrawTag::Polygon, DrawTag::Line, DrawTag::Line, DrawTag::Sprite,
                                            DrawTag::Sprite}));
  EXPECT_EQ(dl.cmds[0].color, rgba(90, 105, 130, 0.22f));
  EXPECT_EQ(dl.cmds[0].v[0], 11);   // shadow offset by 0.5 s
  EXPECT_EQ(dl.cmds[1].color, WHITE);
  EXPECT_EQ(dl.cmds[2].v[3], 3);    // drop radius 1.5 s
  // The radius of 0.4 is half of 0.8, so the alpha is 0.9 * 0.5 * 0.4 = 0.18. The width below
  // still uses the full 0.8, giving 1.28.
  EXPECT_FLOAT_EQ(dl.cmds[6].color.a, 0.4f * 0.4f * 0.9f / 0.8f);
  EXPECT_FLOAT_EQ(dl.cmds[6].v[4], 0.8f * 1.6f);
  EXPECT_EQ(dl.cmds[8].sub, static_cast<std::uint8_t>(SpriteKind::Crystal));
}

// A World with one window pile (handle 42), one ground pile, icicles and the trimmings.
World sample_world() {
  World w = new_world(11, 1);
  w.time = 3.25;
  const Rect win{100, 300, 500, 600};
  w.windows = {WindowRect{42, win}};
  w.surfaces = {Surface{win, 42, 0.801f}};
  Pile pile;
  pile.rect = win;
  // The window is 400 px wide and a column covers 2 px, hence 200 heights. The sine keeps them
  // between 2 and 10, so no column is empty.
  pile.heights.assign(200, 0);
  for (std::size_t i = 0; i < 200; ++i) pile.heights[i] = 6 + 4 * std::sin(static_cast<float>(i) * 0.1f);
  pile.icicles = {Icicle{50, 14, 20, 5, 2, 0.3f}, Icicle{120, 0.5f, 20, 5, 0, 1}};
  w.piles.emplace(42, pile);
  GroundPile ground;
  ground.origin = 0;
  ground.base = 700;
  ground.heights.assign(400, 12);
  w.ground_piles = {ground};
  // The ground run must stay last: one test removes it with pop_back, and another expects the
  // reverse of this order when drawing.
  w.pile_runs = {PileRun{RunKind::Window, 42, 300, 100, 500, 100, 1, 1},
                 PileRun{RunKind::Ground, 0, 700, 0, 800, 0, 0, 0}};
  w.splats = {Splat{300, 290, 0.1f, 0.6f, 6, 0.2f}};
  w.particles = {flake(50, 50, 0.1f), flake(60, 60, 0.5f), flake(70, 70, 0.95f)};
  return w;
}

TEST(BuildScene, DrawsBackToFront) {
  World w = sample_world();
  Particle clump = flake(20, 20, 0.5f, 2);
  clump.kind = ParticleKind::Clump;
  w.particles.insert(w.particles.begin() + 1, clump);
  const DrawList& dl = build_scene(w);
  // Neighbouring commands of one group collapse into a single entry. A layer drawn in two separate
  // places would therefore appear twice, and an unexpected command would add "other"; either fails
  // the comparison.
  std::vector<std::string> groups;
  for (const DrawCmd& c : dl.cmds) {
    std::string g;
    if (c.tag == DrawTag::Spans) g = "pile";
    else if (c.tag == DrawTag::Sprite && c.sub == static_cast<std::uint8_t>(SpriteKind::Sparkle)) g = "sparkle";
    else if (c.tag == DrawTag::Polygon || c.tag == DrawTag::Ellipse || (c.tag == DrawTag::Line && c.v[4] == 0.9f)) g = "icicle";
    else if (c.tag == DrawTag::Sprite && c.sub == static_cast<std::uint8_t>(SpriteKind::Glow)) g = c.color.b == 245 ? "far" : "middle";
    else if (c.tag == DrawTag::Sprite && c.sub == static_cast<std::uint8_t>(SpriteKind::Dot)) g = "middle";
    else if (c.tag == DrawTag::Sprite && c.sub == static_cast<std::uint8_t>(SpriteKind::SoftDisc)) g = "front";
    else g = "other";
    if (g == "sparkle") g = "pile";  // pile sparkles and splats share the kind; splats come right after
    if (groups.empty() || groups.back() != g) groups.push_back(g);
  }
  EXPECT_EQ(groups, (std::vector<std::string>{"far", "pile", "icicle", "middle", "front"}));
  // The ground run is last in the list, so it is drawn first: ramps 2, 0, 1; then the window's 3, 2, 0, 1.
  std::vector<int> ramps;
  // The window run has both ends free and square corners, so it also draws overhangs. Keeping only
  // spans that start at x = 0 or 100, where the two runs begin, leaves those out.
  for (const DrawCmd& c : dl.cmds)
    if (c.tag == DrawTag::Spans && (c.v[0] == 0 || c.v[0] == 100)) ramps.push_back(c.sub);
  EXPECT_EQ(ramps, (std::vector<int>{2, 0, 1, 3, 2, 0, 1}));
}

TEST(BuildScene, SnowballsStandBetweenTheMiddleAndTheNearFlakes) {
  World w = new_world(5, 1);
  sync_ground(w, {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}});
  lay_out_pile_runs(w, {});
  const std::uint32_t ball = test::add_ball(w, 300, 900, 20, FigureState::Loose);
  w.particles = {flake(50, 50, 0.9f), flake(60, 60, 0.5f)};
  const DrawList& dl = build_scene(w);
  ASSERT_GT(dl.cmds.size(), 3u);
  EXPECT_EQ(dl.cmds.front().sub, static_cast<std::uint8_t>(SpriteKind::Glow));       // middle flake first
  EXPECT_EQ(dl.cmds.back().sub, static_cast<std::uint8_t>(SpriteKind::SoftDisc));    // near flake last
  DrawList figures = new_draw_list();
  draw_figures(w, figures);
  ASSERT_FALSE(figures.cmds.empty()) << ball;
  // Whole commands are compared, including their index into the points or spans, so nothing drawn
  // before the ball may have added to those lists.
  EXPECT_EQ(std::vector<DrawCmd>(dl.cmds.begin() + 1, dl.cmds.end() - 1), figures.cmds);
}

TEST(BuildScene, DrawingTwiceGivesTheSameCommandsAndLeavesTheWorldAlone) {
  World w = sample_world();
  w.corner_radius = 8;
  w.paused = {Rect{0, 0, 250, 1000}};
  const std::vector<Particle> particles = w.particles;
  const std::map<std::uint64_t, Pile> piles = w.piles;
  const std::vector<GroundPile> ground = w.ground_piles;
  const std::uint64_t rng = w.rng;
  // A copy, not a reference: the second build may refill the same list, and the comparison would
  // then be of one list with itself.
  const DrawList first = build_scene(w);
  ASSERT_GT(first.cmds.size(), 8u);
  const DrawList& second = build_scene(w);
  EXPECT_TRUE(same_bytes(first, second));
  EXPECT_EQ(w.particles, particles);
  EXPECT_EQ(w.piles, piles);
  EXPECT_EQ(w.ground_piles, ground);
  // Drawing must not take numbers from the world's generator, or the simulation would depend on
  // how often a frame is drawn.
  EXPECT_EQ(w.rng, rng);
  EXPECT_GE(w.draw_list.cmds.capacity(), DRAW_CMDS_ROOM);
}

TEST(BuildScene, CullsWhatLiesOnPausedMonitors) {
  World w = sample_world();
  w.paused = {Rect{0, 0, 10000, 10000}};
  const DrawList& dl = build_scene(w);
  EXPECT_TRUE(dl.cmds.empty());
}

TEST(BuildScene, IciclesHideBehindWindowsInFrontAndNeedNoGround) {
  World w = sample_world();
  w.ground_piles.clear();
  w.pile_runs.pop_back();
  w.particles.clear();
  w.splats.clear();
  auto icicle_polygons = [](const DrawList& dl) {
    int n = 0;
    for (const DrawCmd& c : dl.cmds) n += c.tag == DrawTag::Polygon;
    return n;
  };
  EXPECT_EQ(icicle_polygons(build_scene(w)), 2);  // one icicle of length >= 0.8, two polygons
  // The icicle hangs at x = 100 + 50 = 150 from the window's bottom at 600. This window covers
  // that point and is in front because the list runs from front to back.
  w.windows.insert(w.windows.begin(), WindowRect{7, Rect{140, 590, 160, 602}});
  EXPECT_EQ(icicle_polygons(build_scene(w)), 0);
  // With its left edge at 151 the window just misses x = 150, and the icicle is drawn whole again.
  w.windows.front().rect = Rect{151, 590, 160, 602};
  EXPECT_EQ(icicle_polygons(build_scene(w)), 2);
  // A ground line above the window's bottom hides them.
  w.ground_piles = {GroundPile{{}, 0, 601}};
  // The pile has no heights and no run, so its base line alone, 1 px below the window's bottom,
  // decides this.
  EXPECT_EQ(icicle_polygons(build_scene(w)), 0);
}

// One switched-on, fully grown tree standing at (100, 200)-(300, 500).
World world_with_a_tree() {
  World w = new_world(3, 1);
  Tree tree;
  tree.spec.on = true;
  tree.progress = 1;
  tree.placement = TreePlacement{{}, Rect{100, 200, 300, 500}, Rect{}};
  w.trees = {tree};
  return w;
}

TEST(BuildScene, TreeEditFrameShowsTheHandleUnderTheCursor) {
  World w = world_with_a_tree();
  w.tree_edit_mode = true;
  // The cursor is 5 px to the right of and below the top-right corner (300, 200). It lies outside
  // the tree's box, yet still counts as on the handle.
  w.cursor = CursorSample{1, 305, 205};
  const DrawList& dl = build_scene(w);
  // With no flakes the frame is the last thing drawn: 8 lines, then 4 ellipses.
  ASSERT_GE(dl.cmds.size(), 12u);
  const std::vector<DrawCmd> frame(dl.cmds.end() - 12, dl.cmds.end());
  std::vector<DrawTag> expect(8, DrawTag::Line);
  expect.insert(expect.end(), 4, DrawTag::Ellipse);
  std::vector<DrawTag> got;
  for (const DrawCmd& c : frame) got.push_back(c.tag);
  ASSERT_EQ(got, expect);
  EXPECT_EQ(frame[8].v[2], 7);               // top-left inactive: blue 7
  EXPECT_EQ(frame[10].v[2], 9);              // top-right active: white 9, then blue 7
  EXPECT_EQ(frame[10].color, WHITE);
  EXPECT_EQ(frame[11].color, rgba(10, 122, 255, 1));
  EXPECT_EQ(frame[0].color, with_alpha(BLACK, 0.35f));
  EXPECT_EQ(frame[4].v[4], 1.5f);
}

TEST(BuildScene, WindowsOverTreesCutOutWithRoundedCorners) {
  World w = world_with_a_tree();
  w.windows = {WindowRect{9, Rect{250, 100, 600, 400}}};
  w.corner_radius = 8;
  auto cut_outs = [](const DrawList& dl) {
    std::vector<DrawCmd> out;
    for (const DrawCmd& c : dl.cmds)
      if (c.tag == DrawTag::ErasePolygon) out.push_back(c);
    return out;
  };
  const DrawList& dl = build_scene(w);
  // Two bands and the bottom-left corner: the other corners lie outside the tree box.
  const std::vector<DrawCmd> erase = cut_outs(dl);
  // The box grows by 30 on each side to (70, 170)-(330, 530). Of the window's corners only (250,
  // 400) falls inside; the others have x = 600 or y = 100.
  ASSERT_EQ(erase.size(), 3u);
  EXPECT_EQ(erase[2].count, 10u);
  EXPECT_EQ(dl.points[erase[0].first].x, 250);
  EXPECT_EQ(dl.points[erase[0].first + 1].x, 330);  // tree box grown by ceil(300 / 10)
  // A switched-off tree is neither drawn nor cut out.
  w.trees[0].spec.on = false;
  // The window is still there, so an empty list also shows that nothing is cut out when no tree is
  // drawn.
  EXPECT_TRUE(build_scene(w).cmds.empty());
}

}  // namespace
}  // namespace korvel
