// The trees in the frame's scene: which trees build_scene draws, and where in its order.
#include <gtest/gtest.h>

#include "scene/scene.h"
#include "sim/sim.h"
#include "tree/tree_draw.h"
#include "tree/tree_place.h"

namespace korvel {
namespace {

constexpr Rect AREA{0, 0, 1280, 680};

Tree placed_tree(TreePlaceKind place, float progress) {
  Tree t;
  t.spec.on = true;
  t.spec.place = {place, 0};
  t.spec.garland = Garland::Tinsel;
  t.progress = progress;
  t.placement = place_tree(t.spec, AREA, AREA.b);
  return t;
}

// What draw_tree alone appends for the trees, in order.
DrawList trees_alone(const World& w) {
  DrawList dl = new_draw_list();
  for (const Tree& t : w.trees) draw_tree(dl, *t.placement, t.spec, w.time, w.scale, t);
  return dl;
}

TEST(TreeScene, TreesComeAfterTheSplatsAndBeforeTheCutOuts) {
  World w = new_world(5, 1.25f);
  w.time = 7.5;
  w.trees = {placed_tree(TreePlaceKind::Left, 1), placed_tree(TreePlaceKind::Right, 0.6f)};
  w.splats = {Splat{640, 100, 0.1f, 0.6f, 6, 0.2f}};
  w.windows = {WindowRect{9, Rect{0, 0, 200, 700}}};
  const DrawList want = trees_alone(w);
  const DrawList& dl = build_scene(w);
  ASSERT_GT(dl.cmds.size(), 1 + want.cmds.size());  // the splat, the trees, then the cut-outs
  EXPECT_EQ(dl.cmds.front().sub, static_cast<std::uint8_t>(SpriteKind::Sparkle));
  for (std::size_t i = 0; i < want.cmds.size(); ++i) {
    DrawCmd c = dl.cmds[1 + i];
    ASSERT_EQ(c.tag, want.cmds[i].tag) << i;
    if (c.tag == DrawTag::Polygon) {
      ASSERT_EQ(c.count, want.cmds[i].count);
      for (std::uint32_t k = 0; k < c.count; ++k) EXPECT_EQ(dl.points[c.first + k], want.points[want.cmds[i].first + k]);
      c.first = want.cmds[i].first;
    }
    EXPECT_EQ(c, want.cmds[i]) << i;
  }
  for (std::size_t i = 1 + want.cmds.size(); i < dl.cmds.size(); ++i) EXPECT_EQ(dl.cmds[i].tag, DrawTag::ErasePolygon);
}

TEST(TreeScene, OnlyDrawableTreesAreDrawn) {
  World w = new_world(5, 1);
  w.trees = {placed_tree(TreePlaceKind::Left, 1)};
  const std::size_t full = build_scene(w).cmds.size();
  ASSERT_GT(full, 100u);
  // A tree shrinking out is drawn even with the trees switched off, until it is gone.
  w.trees[0].spec.on = false;
  w.trees[0].removed = true;
  w.trees[0].progress = 0.5f;
  EXPECT_GT(build_scene(w).cmds.size(), 0u);
  w.trees[0].progress = 0;
  EXPECT_TRUE(build_scene(w).cmds.empty());
  // Neither a switched-off live tree, nor a covered one, nor one without a placement.
  w.trees[0] = placed_tree(TreePlaceKind::Left, 1);
  w.trees[0].spec.on = false;
  EXPECT_TRUE(build_scene(w).cmds.empty());
  w.trees[0].spec.on = true;
  w.trees[0].covered = true;
  EXPECT_TRUE(build_scene(w).cmds.empty());
  w.trees[0].covered = false;
  w.trees[0].placement.reset();
  EXPECT_TRUE(build_scene(w).cmds.empty());
}

}  // namespace
}  // namespace korvel
