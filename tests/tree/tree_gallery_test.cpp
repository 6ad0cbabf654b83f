// The tree gallery: sheets of trees of every style, needle kind, garland, ornament, topper, light
// colour and light pattern, over time and while growing in, drawn through the CPU rasteriser.
// Set KORVEL_PICTURE_DIR to a folder to have every sheet written there as a PNG for review:
//   KORVEL_PICTURE_DIR=/tmp/trees build/native/test_tree --gtest_filter='TreeGallery.*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// A drawn sheet: premultiplied pixels, rows top-down, and where each cell's tree stands.
struct Sheet {
  std::size_t rows = 0, cols = 0;
  std::int32_t w = 0, h = 0;
  std::vector<std::uint32_t> px;
  std::vector<Rect> tree_rects;  // per cell, row by row: the placed tree's rectangle
};

// A cell of the sheet by row and column.
struct At {
  std::size_t r, c;
};

std::uint32_t cell_px(const Sheet& s, At a, std::int32_t x, std::int32_t y) {
  const std::size_t sx = static_cast<std::size_t>(CELL_W) * a.c + static_cast<std::size_t>(x);
  const std::size_t sy = static_cast<std::size_t>(CELL_H) * a.r + static_cast<std::size_t>(y);
  return s.px[sy * static_cast<std::size_t>(s.w) + sx];
}

// Pixels drawn (not fully transparent) in the cell.
std::size_t drawn(const Sheet& s, At a) {
  std::size_t n = 0;
  for (std::int32_t y = 0; y < CELL_H; ++y)
    for (std::int32_t x = 0; x < CELL_W; ++x) n += cell_px(s, a, x, y) != 0 ? 1 : 0;
  return n;
}

// The sum of the alpha of every pixel of the cell: how much of the tree shows.
std::uint64_t coverage(const Sheet& s, At a) {
  std::uint64_t n = 0;
  for (std::int32_t y = 0; y < CELL_H; ++y)
    for (std::int32_t x = 0; x < CELL_W; ++x) n += cell_px(s, a, x, y) >> 24;
  return n;
}

// Pixels that differ between two cells at the same place in each, only in the rows from
// `top` to `bottom` of the cell when given.
std::size_t differing(const Sheet& s, At a, At b, std::int32_t top = 0, std::int32_t bottom = CELL_H) {
  std::size_t n = 0;
  for (std::int32_t y = std::max(top, 0); y < std::min(bottom, CELL_H); ++y)
    for (std::int32_t x = 0; x < CELL_W; ++x) n += cell_px(s, a, x, y) != cell_px(s, b, x, y) ? 1 : 0;
  return n;
}

// The cell's tree rectangle in the cell's own coordinates.
Rect tree_rect(const Sheet& s, At a) {
  Rect r = s.tree_rects[a.r * s.cols + a.c];
  const std::int32_t dx = CELL_W * static_cast<std::int32_t>(a.c), dy = CELL_H * static_cast<std::int32_t>(a.r);
  return Rect{r.l - dx, r.t - dy, r.r - dx, r.b - dy};
}

// Draws rows x cols trees, one per cell, checks that each drew something on its own cell, and
// writes the sheet when asked. What each setting must change is checked by the tests on the
// returned sheet.
Sheet render_sheet(const std::string& name, std::size_t rows, std::size_t cols,
                   const std::function<Cell(std::size_t row, std::size_t col)>& cell_at) {
  Sheet sheet;
  sheet.rows = rows;
  sheet.cols = cols;
  sheet.w = CELL_W * static_cast<std::int32_t>(cols);
  sheet.h = CELL_H * static_cast<std::int32_t>(rows);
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
      sheet.tree_rects.push_back(t.placement->rect);
    }
  }
  RasterState st = new_raster_state();
  sheet.px.assign(static_cast<std::size_t>(sheet.w) * static_cast<std::size_t>(sheet.h), 0);
  raster_cpu(st, dl, sheet.px, sheet.w, sheet.h, 0, 0);
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < cols; ++c) EXPECT_GT(drawn(sheet, {r, c}), 1000u) << name << " row " << r << " column " << c;
  test::write_picture_if_asked(name, sheet.px, sheet.w, sheet.h);
  return sheet;
}

// The same tree drawn in another cell differs in up to about 50 pixels (where the edges fall
// between pixels); a setting that is drawn changes far more than this.
constexpr std::size_t NOISE = 100;
constexpr std::size_t VISIBLE = 3 * NOISE;

constexpr TreeStyle STYLES[] = {TreeStyle::Fir, TreeStyle::Nordic, TreeStyle::Storybook};

TEST(TreeGallery, StylesAndNeedles) {
  constexpr Needles needles[] = {Needles::Pine, Needles::Spruce, Needles::Frosted, Needles::Gold};
  const Sheet s = render_sheet("tree_styles.png", 3, 4, [&](std::size_t r, std::size_t c) {
    Cell cell{decorated(STYLES[r])};
    cell.spec.needles = needles[c];
    return cell;
  });
  // Every style looks unlike the others, and every needle kind unlike the others.
  for (std::size_t c = 0; c < 4; ++c)
    for (std::size_t r = 0; r < 3; ++r)
      for (std::size_t q = r + 1; q < 3; ++q)
        EXPECT_GT(differing(s, {r, c}, {q, c}), VISIBLE) << "styles " << r << " and " << q << ", needles " << c;
  for (std::size_t r = 0; r < 3; ++r)
    for (std::size_t c = 0; c < 4; ++c)
      for (std::size_t d = c + 1; d < 4; ++d)
        EXPECT_GT(differing(s, {r, c}, {r, d}), VISIBLE) << "style " << r << ", needles " << c << " and " << d;
}

// The garlands, ornaments and toppers: on each style, every kind of a decoration is drawn (the
// tree without it looks different) and looks unlike the other kinds.
TEST(TreeGallery, GarlandsOrnamentsAndToppers) {
  using Dress = std::function<void(TreeSpec&)>;
  struct Decoration {
    const char* what;
    const char* picture;
    std::vector<Dress> columns;      // what each column's tree wears
    std::vector<std::size_t> kinds;  // the columns that each show one kind of the decoration
    std::size_t none;                // the column without it
    bool at_top;  // compared only at the top of the tree: the upper fifth of its rectangle and just above it
    std::function<void(const Sheet&)> also;  // what else the sheet shows
  };
  const auto garland = [](Garland g) { return Dress([g](TreeSpec& s) { s.garland = g; }); };
  const auto ornaments = [](Ornaments o, std::optional<Needles> needles = std::nullopt) {
    return Dress([o, needles](TreeSpec& s) {
      s.ornaments = o;
      s.lights = Lights::Off;
      if (needles) s.needles = *needles;
    });
  };
  const auto topper = [](Topper t, bool ribbon = false) {
    return Dress([t, ribbon](TreeSpec& s) {
      s.topper = t;
      if (ribbon) s.garland = Garland::Ribbon;
    });
  };
  const Decoration decorations[] = {
      {"garland", "tree_garlands.png",
       {garland(Garland::None), garland(Garland::Ribbon), garland(Garland::Tinsel), garland(Garland::Pearls)},
       {1, 2, 3}, 0, false, nullptr},
      // The last column: baubles on gold needles, whose metal ones turn silver.
      {"ornaments", "tree_ornaments.png",
       {ornaments(Ornaments::Baubles), ornaments(Ornaments::Candy), ornaments(Ornaments::Snowflakes),
        ornaments(Ornaments::None), ornaments(Ornaments::Baubles, Needles::Gold)},
       {0, 1, 2}, 3, false, nullptr},
      // The last column: a ribbon, which gives the storybook tree a bow at its top.
      {"topper", "tree_toppers.png",
       {topper(Topper::Star), topper(Topper::Snowflake), topper(Topper::Angel), topper(Topper::None),
        topper(Topper::None, true)},
       {0, 1, 2}, 3, true,
       [](const Sheet& s) {
         const Rect storybook = tree_rect(s, {2, 3});
         EXPECT_GT(differing(s, {2, 4}, {2, 3}, storybook.t - 20, storybook.t + (storybook.b - storybook.t) / 8), VISIBLE)
             << "the storybook tree's bow";
       }},
  };
  for (const Decoration& d : decorations) {
    const Sheet s = render_sheet(d.picture, 3, d.columns.size(), [&](std::size_t r, std::size_t c) {
      Cell cell{decorated(STYLES[r])};
      d.columns[c](cell.spec);
      return cell;
    });
    for (std::size_t r = 0; r < 3; ++r) {
      const Rect tree = tree_rect(s, {r, d.none});
      const std::int32_t top = d.at_top ? tree.t - 20 : 0;
      const std::int32_t bottom = d.at_top ? tree.t + (tree.b - tree.t) / 5 : CELL_H;
      for (std::size_t i = 0; i < d.kinds.size(); ++i) {
        const std::size_t c = d.kinds[i];
        EXPECT_GT(differing(s, {r, c}, {r, d.none}, top, bottom), VISIBLE)
            << "style " << r << " " << d.what << " " << c << " against none";
        for (std::size_t j = i + 1; j < d.kinds.size(); ++j) {
          EXPECT_GT(differing(s, {r, c}, {r, d.kinds[j]}, top, bottom), VISIBLE)
              << "style " << r << " " << d.what << " " << c << " and " << d.kinds[j];
        }
      }
    }
    if (d.also) d.also(s);
  }
}

TEST(TreeGallery, LightsAndPatterns) {
  constexpr Lights lights[] = {Lights::Warm, Lights::Colorful, Lights::Icy, Lights::Off};
  constexpr LightPattern patterns[] = {LightPattern::Steady, LightPattern::Twinkle, LightPattern::Breathe,
                                       LightPattern::Chase};
  const Sheet s = render_sheet("tree_lights.png", 4, 4, [&](std::size_t r, std::size_t c) {
    Cell cell{decorated(TreeStyle::Fir)};
    cell.spec.lights = lights[r];
    cell.spec.pattern = patterns[c];
    cell.spec.ornaments = Ornaments::None;
    return cell;
  });
  // Lit trees show their lights (unlike the unlit row), each colour set unlike the others; an
  // unlit tree looks the same whatever the pattern.
  for (std::size_t c = 0; c < 4; ++c)
    for (std::size_t r = 0; r < 3; ++r) {
      EXPECT_GT(differing(s, {r, c}, {3, c}), VISIBLE) << "lights " << r << " pattern " << c << " against off";
      for (std::size_t q = r + 1; q < 3; ++q) EXPECT_GT(differing(s, {r, c}, {q, c}), VISIBLE) << "lights " << r << " and " << q << " pattern " << c;
    }
  for (std::size_t c = 1; c < 4; ++c) EXPECT_LT(differing(s, {3, c}, {3, 0}), NOISE) << "unlit, pattern " << c;
}

TEST(TreeGallery, LightPatternsOverTime) {
  // Rows: twinkle, breathe, chase, then breathe and twinkle with reduced motion (slow breath,
  // steady twinkle). Columns: a quarter second apart.
  const Sheet s = render_sheet("tree_light_times.png", 5, 6, [&](std::size_t r, std::size_t c) {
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
  // The moving patterns change the picture from one quarter second to the next, the breath
  // also with reduced motion; with reduced motion the twinkle stands still.
  for (std::size_t r = 0; r < 4; ++r)
    for (std::size_t c = 1; c < 6; ++c) EXPECT_GT(differing(s, {r, c}, {r, c - 1}), VISIBLE) << "pattern row " << r << " at " << c;
  for (std::size_t c = 1; c < 6; ++c) EXPECT_LT(differing(s, {4, c}, {4, 0}), NOISE) << "reduced-motion twinkle at " << c;
}

TEST(TreeGallery, GrowInFadeAndSway) {
  // Rows: the three styles growing in, a fir fading in with reduced motion, and a fir swaying
  // with its ornaments and swags swinging. Columns: progress, or sway and swing.
  constexpr float progress[] = {0.1f, 0.3f, 0.5f, 0.65f, 0.8f, 1.0f};
  const Sheet s = render_sheet("tree_grow_in.png", 5, 6, [&](std::size_t r, std::size_t c) {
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
  // Growing in, the tree starts small and changes at every step (its tiers pop a little past
  // their size and settle); fading in, it covers the same place ever more opaquely; swaying,
  // every step moves it.
  for (std::size_t r = 0; r < 3; ++r) {
    EXPECT_LT(coverage(s, {r, 0}), coverage(s, {r, 1})) << "row " << r;
    EXPECT_LT(coverage(s, {r, 1}), coverage(s, {r, 5})) << "row " << r;
    for (std::size_t c = 1; c < 6; ++c) EXPECT_GT(differing(s, {r, c}, {r, c - 1}), VISIBLE) << "row " << r << " at " << c;
  }
  for (std::size_t c = 1; c < 6; ++c) EXPECT_GT(coverage(s, {3, c}), coverage(s, {3, c - 1})) << "fade at " << c;
  for (std::size_t c = 1; c < 6; ++c) EXPECT_GT(differing(s, {4, c}, {4, c - 1}), VISIBLE) << "sway at " << c;
}

}  // namespace
}  // namespace korvel
