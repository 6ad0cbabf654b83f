// Pictures of snowmen for a person to look at: a scripted scene (a snowball scooped, rolled and
// dropped beside dressed snowmen) and a gallery of every hat, eye and mouth. Set
// KORVEL_PICTURE_DIR to a folder to have them written there as PNG files:
//   KORVEL_PICTURE_DIR=/tmp build/native/test_scene --gtest_filter='FigurePicture.*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/pi.h"
#include "render/raster.h"
#include "scene/figure_draw.h"
#include "scene/scene.h"
#include "sim/figures.h"
#include "sim/sim.h"
#include "support/picture_dir.h"

namespace korvel {
namespace {

using test::fnv1a;

constexpr std::int32_t W = 640, H = 360;

void write_png_if_asked(const char* name, const std::vector<std::uint32_t>& px) {
  test::write_picture_if_asked(name, px, W, H);
}

std::vector<std::uint32_t> render(World& w) {
  DrawList dl = new_draw_list();
  draw_figures(w, dl);
  RasterState rs = new_raster_state();
  std::vector<std::uint32_t> px(static_cast<std::size_t>(W) * H);
  raster_cpu(rs, dl, px, W, H, 0, 0);
  return px;
}

// The whole scene as the frame draws it: snow, piles and figures.
std::vector<std::uint32_t> render_scene(World& w) {
  const DrawList& dl = build_scene(w);
  RasterState rs = new_raster_state();
  std::vector<std::uint32_t> px(static_cast<std::size_t>(W) * H);
  raster_cpu(rs, dl, px, W, H, 0, 0);
  return px;
}

std::size_t opaque_pixels(const std::vector<std::uint32_t>& px) {
  return static_cast<std::size_t>(std::count_if(px.begin(), px.end(), [](std::uint32_t p) { return (p >> 24) > 200; }));
}

FrameInput scene_input(float cx, float cy) {
  FrameInput in;
  in.monitors = {{{0, 0, W, H}, {0, 0, W, H - 20}}};
  in.windows = {{3, {380, 200, 600, 330}, 1}};
  in.dt = 1.0f / 60;
  in.cursor_valid = 1;
  in.cursor = {cx, cy};
  return in;
}

// A snowman of balls with these radii standing on the ground at x, with a dress made for it.
void snowman(World& w, float x, std::initializer_list<float> radii) {
  FigureGroup g;
  for (float r : radii) {
    Figure f;
    f.id = next_figure_identity(w);
    f.seed = 0x9e3779b9ull * f.id;
    f.r = r;
    f.snow = PI * r * r / 2;
    f.state = FigureState::Grouped;
    g.members.push_back(f.id);
    w.figures.push_back(std::move(f));
  }
  w.figures.back().dress = std::make_unique<FigureDress>(make_dress(w));
  g.support_kind = SupportKind::Ground;
  g.support_x = x;
  g.id = next_figure_identity(w);
  w.figure_groups.push_back(std::move(g));
}

TEST(FigurePicture, AScoopedBallBesideDressedSnowmen) {
  World w = new_world(11, 1);
  step(w, scene_input(100, 100));
  std::fill(w.ground_piles[0].heights.begin(), w.ground_piles[0].heights.end(), 14.0f);
  // The window's pile, as the window phase keeps it.
  Pile pile;
  pile.rect = {380, 200, 600, 330};
  pile.heights.assign(110, 12.0f);
  w.piles[3] = pile;

  // Scoop from the ground and roll the ball along it to the right, then lift and drop it.
  step(w, scene_input(60, 335));
  ASSERT_TRUE(scoop_snowball(w, 60, 335));
  for (int i = 0; i < 40; ++i) step(w, scene_input(60.0f + 4 * static_cast<float>(i), 335));
  for (int i = 0; i < 20; ++i) step(w, scene_input(220, 335.0f - 6 * static_cast<float>(i)));
  const std::uint32_t ball = w.held->figure_id;
  EXPECT_GT(find_figure(w, ball)->r, 14);
  release_held(w);
  settle_figure(w, ball, w.pile_runs.back(), 340 - w.ground_piles[0].heights[110]);

  // Snowmen on the ground and one on the window's snow.
  snowman(w, 320, {22, 17, 12});
  snowman(w, 140, {20, 14});
  snowman(w, 560, {18, 13});
  w.figure_groups.back().support_kind = SupportKind::Window;
  w.figure_groups.back().support_key = 3;
  w.figure_groups.back().support_x = 130;
  step(w, scene_input(470, 120));

  const std::vector<std::uint32_t> px = render_scene(w);
  EXPECT_GT(opaque_pixels(px), 5000u);
  write_png_if_asked("figures_scene.png", px);
}

// Every hat in the top row; in the bottom row the other faces: googly eyes, sunglasses, a
// moustache, a startled look, a closed eye, the eyelashes and the chest decorations.
TEST(FigurePicture, HatGallery) {
  World w = new_world(3, 1);
  FrameInput in;
  in.monitors = {{{0, 0, W, H}, {0, 0, W, H}}};
  in.dt = 1.0f / 60;
  step(w, in);
  w.time = 3.25;
  for (int i = 0; i < 16; ++i) {
    const int row = i / 8, col = i % 8;
    FigureGroup g;
    for (float r : {24.0f, 17.0f}) {
      Figure f;
      f.id = next_figure_identity(w);
      f.seed = 77ull * f.id;
      f.r = r;
      f.state = FigureState::Grouped;
      g.members.push_back(f.id);
      w.figures.push_back(std::move(f));
    }
    FigureDress d;
    d.hat = static_cast<Hat>(row == 0 ? col : (col + 3) % 8);
    d.hat_color = DRESS_COLORS[static_cast<std::size_t>(col)];
    d.accent_color = DRESS_COLORS[static_cast<std::size_t>(col + 3) % 8];
    d.scarf = 1;
    d.scarf_color = DRESS_COLORS[static_cast<std::size_t>(col + 5) % 8];
    d.arms = 1;
    d.nose = col % 3 == 0 ? 0 : 0.7f;
    d.tilt = 0.1f * static_cast<float>(col % 3 - 1);
    d.blink_at = 100;
    if (row == 1) {
      d.eyes = static_cast<Eyes>(col % 3);
      d.mouth = static_cast<Mouth>(col % 3);
      d.style = static_cast<std::uint8_t>(col % 2);
      d.cheeks = d.style;
      d.head_bow = d.style && d.hat != Hat::SunHat && d.hat != Hat::BigBow;
      d.chest = static_cast<Chest>(col % 4);
      if (col == 5) d.startled_until = 10;
      if (col == 6) d.blink_at = 3.2;
    }
    w.figures.back().dress = std::make_unique<FigureDress>(d);
    g.support_kind = SupportKind::Ground;
    g.support_x = 40 + 80 * static_cast<float>(col);
    g.base_y = 0;
    g.id = next_figure_identity(w);
    w.figure_groups.push_back(std::move(g));
  }
  // The top row stands on a line of its own: place the bottom row on the ground, then lift.
  update_figure_groups(w);
  for (std::size_t i = 0; i < 16; ++i) {
    if (i / 8 == 0) {
      w.figure_groups[i].base_y -= 180;
      for (std::uint32_t id : w.figure_groups[i].members) find_figure(w, id)->y -= 180;
    }
  }
  const std::vector<std::uint32_t> px = render(w);
  write_png_if_asked("figures_hats.png", px);
  // Pinned for both builds; their maths libraries may round a sine differently some day, and
  // then each build gets its own value here.
  constexpr std::uint64_t want = 0xeb229e3966643739ULL;
  EXPECT_EQ(fnv1a(px), want) << std::hex << fnv1a(px);
}

}  // namespace
}  // namespace korvel
