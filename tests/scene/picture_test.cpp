// Whole pictures: a hand-built seeded scene pinned by the hash of its pixels, and a seeded world
// stepped for a few seconds of blizzard. Set KORVEL_PICTURE_DIR to a folder to have both written
// there as PNG files for a person to look at:
//   KORVEL_PICTURE_DIR=/tmp build/native/test_scene --gtest_filter='SnowPicture.*'
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "render/raster.h"
#include "scene/scene.h"
#include "sim/sim.h"
#include "support/scattered_snow.h"
#include "support/picture_dir.h"

namespace korvel {
namespace {

constexpr std::int32_t W = 640, H = 360;

using test::fnv1a;

void write_png_if_asked(const char* name, const std::vector<std::uint32_t>& px, std::int32_t w, std::int32_t h) {
  test::write_picture_if_asked(name, px, w, h);
}

// Two overlapping windows with snow on their tops, icicles, the ground pile of one monitor,
// flakes in all three layers, clumps, puffs and a splat.
World seeded_scene() {
  World w = new_world(2024, 1);
  w.time = 12.5;
  const Rect a{60, 140, 300, 300}, b{220, 70, 540, 260};
  w.windows = {WindowRect{0x10, a}, WindowRect{0x20, b}};
  w.surfaces = {Surface{a, 0x10, 0.801f}, Surface{b, 0x20, 0.551f}};
  for (const auto& [hwnd, rc] : {std::pair{std::uint64_t{0x10}, a}, std::pair{std::uint64_t{0x20}, b}}) {
    Pile pile;
    pile.rect = rc;
    const std::size_t cols = static_cast<std::size_t>((rc.r - rc.l) / 2);
    for (std::size_t i = 0; i < cols; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(cols);
      // The pile's shape only, not a circle: a rounded pi whose exact bits the pinned image keeps.
      pile.heights.push_back(3 + 9 * std::sin(t * 3.14159f) + 2 * std::sin(t * 23));
    }
    w.piles.emplace(hwnd, pile);
  }
  w.piles[0x10].icicles = {Icicle{40, 16, 18, 5, 2, 0.2f}, Icicle{110, 9, 14, 4, -1, 2}, Icicle{190, 12, 12, 4, 0, 2}};
  w.ground_piles = {GroundPile{{}, 0, 340}};
  for (int i = 0; i < W / 2; ++i) w.ground_piles[0].heights.push_back(10 + 6 * std::sin(static_cast<float>(i) * 0.05f));
  w.pile_runs = {PileRun{RunKind::Window, 0x10, a.t, a.l, a.r, a.l, 1, 1},
                 PileRun{RunKind::Window, 0x20, b.t, b.l, b.r, b.l, 1, 1},
                 PileRun{RunKind::Ground, 0, 340, 0, W, 0, 0, 0}};
  w.splats = {Splat{150, 130, 0.15f, 0.5f, 7, 0.3f}};
  test::scatter_snow(w, 700, W, H, 0x9e3779b97f4a7c15ULL);
  return w;
}

TEST(SnowPicture, SeededSceneMatchesItsPinnedImage) {
  World w = seeded_scene();
  RasterState st = new_raster_state();
  std::vector<std::uint32_t> px(static_cast<std::size_t>(W) * H, 0);
  raster_cpu(st, build_scene(w), px, W, H, 0, 0);
  write_png_if_asked("seeded_scene.png", px, W, H);
  // Pinned per build: the two builds' maths libraries round differently. A deliberate change in
  // the drawing updates these after a look at the picture.
#ifdef _WIN32
  constexpr std::uint64_t PINNED = 0x3df847ef8633573fULL;
#else
  constexpr std::uint64_t PINNED = 0x3df847ef8633573fULL;
#endif
  EXPECT_EQ(fnv1a(px), PINNED) << std::hex << "0x" << fnv1a(px);
}

TEST(SnowPicture, SteppedBlizzardShowsEveryLayer) {
  World w = new_world(77, 1);
  w.blizzard = true;
  FrameInput in;
  in.monitors = {Monitor{Rect{0, 0, 1280, 720}, Rect{0, 0, 1280, 680}}};
  in.windows = {DesktopWindow{0x10, Rect{100, 250, 600, 560}, 1}, DesktopWindow{0x20, Rect{500, 150, 1100, 500}, 1}};
  in.dt = 1.0f / 60;
  in.rate = 3.2f;
  for (int i = 0; i < 600; ++i) step(w, in);

  const DrawList& dl = build_scene(w);
  int far = 0, middle = 0, near = 0;
  for (const DrawCmd& c : dl.cmds) {
    if (c.tag != DrawTag::Sprite) continue;
    if (c.sub == static_cast<std::uint8_t>(SpriteKind::Glow)) (c.color.b == 245 ? far : middle)++;
    if (c.sub == static_cast<std::uint8_t>(SpriteKind::SoftDisc)) ++near;
  }
  EXPECT_GT(far, 0);
  EXPECT_GT(middle, 0);
  EXPECT_GT(near, 0);

  RasterState st = new_raster_state();
  std::vector<std::uint32_t> px(1280 * 720, 0);
  raster_cpu(st, dl, px, 1280, 720, 0, 0);
  write_png_if_asked("stepped_blizzard.png", px, 1280, 720);
  EXPECT_TRUE(st.update_rect.has_value());
}

}  // namespace
}  // namespace korvel
