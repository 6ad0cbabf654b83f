// The tree gallery: sheets of trees of every style, needle kind, garland, ornament, topper, light
// colour and light pattern, over time and while growing in, drawn through the CPU rasteriser.
// Set KORVEL_PICTURE_DIR to a folder to have every sheet written there as a PNG for review:
//   KORVEL_PICTURE_DIR=/tmp/trees build/native/test_tree --gtest_filter='TreeGallery.*'
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "render/raster.h"
#include "support/picture_dir.h"
#include "support/tree_fixture.h"
#include "tree/tree_draw.h"
#include "tree/tree_place.h"

namespace korvel {
namespace {

constexpr std::int32_t CELL_W = 180, CELL_H = 260;

// One tree of a sheet and the time it is drawn at.
struct Cell {
  TreeSpec spec;
  float progress = 1;
  bool reduce_motion = false;
  double time = 2.0;
  float sway = 0;   // px, top tier; lower tiers sway less
  float swing = 0;  // rad, every ornament and swag
};

TreeSpec decorated(TreeStyle style) {
  TreeSpec s = test::shown_tree(style);
  s.place = {TreePlaceKind::At, 0.5f};
  s.h = 0.85f;
  return s;
}

// Draws rows x cols trees, one per cell, checks that each drew something on its own cell, and
// writes the sheet when asked.
void render_sheet(const std::string& name, std::size_t rows, std::size_t cols,
                  const std::function<Cell(std::size_t row, std::size_t col)>& cell_at) {
  const std::int32_t w = CELL_W * static_cast<std::int32_t>(cols), h = CELL_H * static_cast<std::int32_t>(rows);
  DrawList dl = new_draw_list();
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < cols; ++c) {
      const Cell cell = cell_at(r, c);
      const Rect area{CELL_W * static_cast<std::int32_t>(c), CELL_H * static_cast<std::int32_t>(r),
                      CELL_W * static_cast<std::int32_t>(c + 1), CELL_H * static_cast<std::int32_t>(r + 1)};
      Tree t;
      t.spec = cell.spec;
      t.progress = cell.progress;
      t.reduce_motion = cell.reduce_motion;
      t.placement = place_tree(cell.spec, area, area.b - 12);
      for (std::size_t i = 0; i < t.placement->ledges.size(); ++i)
        t.tier_sway[i] = cell.sway * (1 - 0.2f * static_cast<float>(i));
      t.ornament_angle.assign(32, cell.swing);
      t.swag_angle.assign(16, cell.swing);
      draw_tree(dl, *t.placement, t.spec, cell.time, 1.0f, t);
    }
  }
  RasterState st = new_raster_state();
  std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  raster_cpu(st, dl, px, w, h, 0, 0);
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < cols; ++c) {
      std::size_t drawn = 0;
      for (std::int32_t y = CELL_H * static_cast<std::int32_t>(r); y < CELL_H * static_cast<std::int32_t>(r + 1); ++y)
        for (std::int32_t x = CELL_W * static_cast<std::int32_t>(c); x < CELL_W * static_cast<std::int32_t>(c + 1); ++x)
          drawn += px[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] != 0;
      EXPECT_GT(drawn, 1000u) << name << " row " << r << " column " << c;
    }
  }
  test::write_picture_if_asked(name, px, w, h);
}

constexpr TreeStyle STYLES[] = {TreeStyle::Fir, TreeStyle::Nordic, TreeStyle::Storybook};

TEST(TreeGallery, StylesAndNeedles) {
  constexpr Needles needles[] = {Needles::Pine, Needles::Spruce, Needles::Frosted, Needles::Gold};
  render_sheet("tree_styles.png", 3, 4, [&](std::size_t r, std::size_t c) {
    Cell cell{decorated(STYLES[r])};
    cell.spec.needles = needles[c];
    return cell;
  });
}

TEST(TreeGallery, Garlands) {
  constexpr Garland garlands[] = {Garland::None, Garland::Ribbon, Garland::Tinsel, Garland::Pearls};
  render_sheet("tree_garlands.png", 3, 4, [&](std::size_t r, std::size_t c) {
    Cell cell{decorated(STYLES[r])};
    cell.spec.garland = garlands[c];
    return cell;
  });
}

TEST(TreeGallery, Ornaments) {
  // The last column: baubles on gold needles, whose metal ones turn silver.
  constexpr Ornaments ornaments[] = {Ornaments::Baubles, Ornaments::Candy, Ornaments::Snowflakes, Ornaments::None,
                                     Ornaments::Baubles};
  render_sheet("tree_ornaments.png", 3, 5, [&](std::size_t r, std::size_t c) {
    Cell cell{decorated(STYLES[r])};
    cell.spec.ornaments = ornaments[c];
    cell.spec.lights = Lights::Off;
    if (c == 4) cell.spec.needles = Needles::Gold;
    return cell;
  });
}

TEST(TreeGallery, Toppers) {
  // The last column: a ribbon, which gives the storybook tree a bow at its top.
  constexpr Topper toppers[] = {Topper::Star, Topper::Snowflake, Topper::Angel, Topper::None, Topper::None};
  render_sheet("tree_toppers.png", 3, 5, [&](std::size_t r, std::size_t c) {
    Cell cell{decorated(STYLES[r])};
    cell.spec.topper = toppers[c];
    if (c == 4) cell.spec.garland = Garland::Ribbon;
    return cell;
  });
}

TEST(TreeGallery, LightsAndPatterns) {
  constexpr Lights lights[] = {Lights::Warm, Lights::Colorful, Lights::Icy, Lights::Off};
  constexpr LightPattern patterns[] = {LightPattern::Steady, LightPattern::Twinkle, LightPattern::Breathe,
                                       LightPattern::Chase};
  render_sheet("tree_lights.png", 4, 4, [&](std::size_t r, std::size_t c) {
    Cell cell{decorated(TreeStyle::Fir)};
    cell.spec.lights = lights[r];
    cell.spec.pattern = patterns[c];
    cell.spec.ornaments = Ornaments::None;
    return cell;
  });
}

TEST(TreeGallery, LightPatternsOverTime) {
  // Rows: twinkle, breathe, chase, then breathe and twinkle with reduced motion (slow breath,
  // steady twinkle). Columns: a quarter second apart.
  render_sheet("tree_light_times.png", 5, 6, [&](std::size_t r, std::size_t c) {
    Cell cell{decorated(TreeStyle::Nordic)};
    constexpr LightPattern patterns[] = {LightPattern::Twinkle, LightPattern::Breathe, LightPattern::Chase,
                                         LightPattern::Breathe, LightPattern::Twinkle};
    cell.spec.pattern = patterns[r];
    cell.spec.lights = Lights::Colorful;
    cell.spec.ornaments = Ornaments::None;
    cell.reduce_motion = r >= 3;
    cell.time = 0.25 * static_cast<double>(c);
    return cell;
  });
}

TEST(TreeGallery, GrowInFadeAndSway) {
  // Rows: the three styles growing in, a fir fading in with reduced motion, and a fir swaying
  // with its ornaments and swags swinging. Columns: progress, or sway and swing.
  constexpr float progress[] = {0.1f, 0.3f, 0.5f, 0.65f, 0.8f, 1.0f};
  render_sheet("tree_grow_in.png", 5, 6, [&](std::size_t r, std::size_t c) {
    Cell cell{decorated(r < 3 ? STYLES[r] : TreeStyle::Fir)};
    cell.spec.garland = r == 1 ? Garland::Pearls : r == 2 ? Garland::Tinsel : Garland::Ribbon;
    if (r < 4) {
      cell.progress = progress[c];
      cell.reduce_motion = r == 3;
    } else {
      cell.sway = -7.5f + 3 * static_cast<float>(c);
      cell.swing = -0.3f + 0.12f * static_cast<float>(c);
    }
    return cell;
  });
}

}  // namespace
}  // namespace korvel
