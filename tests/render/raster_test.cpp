/*
 * Draws small command lists with raster_cpu and compares the resulting pixels, dirty rectangles
 * and update rectangle with values worked out by hand or with a second canvas. Lists are recorded
 * with the push functions in screen coordinates, and pixels are premultiplied 32-bit words with
 * alpha in the top byte. The RasterState carries what one call drew into the next, which clears it
 * before drawing, so a canvas keeps its state and its pixels together. Expected numbers follow the
 * fixed-point rule used throughout: a weight from 0 to 256, multiplied in and shifted right by 8.
 */
#include "render/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "render/sprite_atlas.h"

namespace korvel {
namespace {

// One buffer with its state, as a CPU overlay keeps them.
struct Canvas {
  // (ox, oy) is the screen position of the buffer's first pixel. Commands and reported rectangles
  // are in screen coordinates, while at() and alpha() take buffer coordinates: with ox = 1000,
  // screen x 1015 is column 15.
  std::int32_t w, h, ox, oy;
  std::vector<std::uint32_t> px;
  RasterState st = new_raster_state();

  Canvas(std::int32_t w_, std::int32_t h_, std::int32_t ox_ = 0, std::int32_t oy_ = 0)
      : w(w_), h(h_), ox(ox_), oy(oy_), px(static_cast<std::size_t>(w_) * h_, 0) {}
  void draw(const DrawList& dl) { raster_cpu(st, dl, px, w, h, ox, oy); }
  std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
  std::uint32_t alpha(int x, int y) const { return at(x, y) >> 24; }
  // Counts words that are not zero, whoever wrote them, so a pixel set by hand counts too.
  int painted() const {
    int n = 0;
    for (std::uint32_t p : px) n += p != 0;
    return n;
  }
};

TEST(RasterCpu, QuietFrameReportsNothingChanged) {
  Canvas c(50, 50);
  DrawList dl = new_draw_list();
  c.draw(dl);
  EXPECT_FALSE(c.st.update_rect.has_value());
  EXPECT_TRUE(c.st.dirty.empty());
}

TEST(RasterCpu, NextFrameClearsExactlyWhatTheLastOneDrew) {
  Canvas c(100, 80, 1000, 500);
  // The last pixel of the buffer, far from both shapes. Clearing the whole buffer instead of the
  // dirty rectangles would wipe it.
  c.px[79 * 100 + 99] = 0x12345678;  // not drawn by raster_cpu: must survive the clearing
  DrawList dl = new_draw_list();
  push_fill_rect(dl, 1010, 510, 1020, 520, WHITE);
  push_sprite(dl, SpriteKind::Dot, 1070, 560, 3, 0, WHITE);
  c.draw(dl);
  ASSERT_TRUE(c.st.update_rect.has_value());
  // The dot's box is its centre +- (3 + 1), so it ends at (1074, 564). The update rectangle spans
  // both shapes, while the dirty list keeps them apart.
  EXPECT_EQ(*c.st.update_rect, (Rect{1010, 510, 1074, 564}));
  EXPECT_EQ(c.st.dirty.size(), 2u);
  EXPECT_EQ(c.at(15, 15), 0xFFFFFFFFu);

  c.draw(new_draw_list());
  ASSERT_TRUE(c.st.update_rect.has_value());
  // Clearing changes pixels as well, so an empty list after a drawn one still reports the old
  // area. The call after that has nothing left to clear.
  EXPECT_EQ(*c.st.update_rect, (Rect{1010, 510, 1074, 564}));
  EXPECT_EQ(c.painted(), 1);
  EXPECT_EQ(c.at(99, 79), 0x12345678u);
  c.draw(new_draw_list());
  EXPECT_FALSE(c.st.update_rect.has_value());
}

TEST(RasterCpu, MergesNeighbouringDirtyRectanglesWithinTheSlack) {
  const struct {
    const char* name;
    float r, x2, y2;
    // Both close pairs leave a gap of 3 pixels, yet joining them covers 3 * 6 = 18 extra pixels
    // for the small sprites and 3 * 42 = 126 for the large. Just the first stays within the slack.
    std::size_t rects;
  } cases[] = {
      // Boxes are centre +- (r + 1), snapped outwards: 3 pixels between them.
      {"small sprites side by side", 2, 10 + 2 * 3 + 3, 10, 1},
      {"large sprites side by side", 20, 10 + 2 * 21 + 3, 30, 2},
      {"opposite corners", 2, 1995, 1195, 2},
  };
  for (const auto& cs : cases) {
    Canvas c(2000, 1200);
    DrawList dl = new_draw_list();
    // Puts the first sprite of the large pair in the same row as the second, so that the gap
    // between them is purely horizontal.
    const float y1 = cs.r == 20 ? 30 : 10;
    push_sprite(dl, SpriteKind::SoftDisc, 10, y1, cs.r, 0, WHITE);
    push_sprite(dl, SpriteKind::SoftDisc, cs.x2, cs.y2, cs.r, 0, WHITE);
    c.draw(dl);
    EXPECT_EQ(c.st.dirty.size(), cs.rects) << cs.name;
  }
}

TEST(RasterCpu, OpaqueFullCoverageStoresTheWord) {
  Canvas c(20, 20);
  // Set before the first draw, when the state has no rectangles to clear, so the shapes blend over
  // this colour.
  c.px.assign(c.px.size(), 0x80102030u);
  DrawList dl = new_draw_list();
  push_fill_rect(dl, 2, 2, 8, 8, rgba(201, 17, 99, 1));
  push_fill_rect(dl, 10, 2, 12, 4, rgba(200, 100, 50, 0.5f));
  push_fill_rect(dl, 14, 2, 16, 4, rgba(200, 100, 50, 1.7f));
  push_fill_rect(dl, 17, 2, 19, 4, rgba(200, 100, 50, -0.3f));
  c.draw(dl);
  EXPECT_EQ(c.at(2, 2), 0xFFC91163u);
  EXPECT_EQ(c.at(7, 7), 0xFFC91163u);
  // Right and bottom edges are exclusive: a rectangle from 2 to 8 paints pixels 2 to 7.
  EXPECT_EQ(c.at(8, 8), 0x80102030u);
  // Source-over in 8-bit fixed point: 0x80643219 + 0x80102030 * (256 - 128) / 256.
  EXPECT_EQ(c.at(10, 2), 0x80643219u + 0x40081018u);
  // Alpha outside 0 to 1 is clamped: 1.7 stores the opaque colour, and -0.3 leaves the pixel as it
  // was.
  EXPECT_EQ(c.at(14, 2), 0xFFC86432u);
  EXPECT_EQ(c.at(17, 2), 0x80102030u);
}

TEST(RasterCpu, PartialCoverageScalesTheSource) {
  Canvas c(10, 10);
  DrawList dl = new_draw_list();
  push_fill_rect(dl, 1.5f, 1, 3, 2, WHITE);  // half of pixel 1, all of pixel 2
  c.draw(dl);
  EXPECT_EQ(c.at(1, 1), 0x7F7F7F7Fu);  // 255 * 128 >> 8
  EXPECT_EQ(c.at(2, 1), 0xFFFFFFFFu);
  EXPECT_EQ(c.at(0, 1), 0u);
}

TEST(RasterCpu, ThinColumnFillsWholePixelsWithoutFading) {
  Canvas c(30, 30);
  DrawList dl = new_draw_list();
  // Despite the size of 0.4 and the fractional position, two whole pixel columns, 10 and 11, get
  // the full ramp colour. Blended by coverage, such a thin column would nearly vanish.
  push_column(dl, Ramp::Rim, 10.3f, 0.4f, 5, 15, 1);
  c.draw(dl);
  for (int y = 5; y < 15; ++y) {
    EXPECT_EQ(c.at(9, y), 0u);
    EXPECT_EQ(c.at(10, y), 0xFF8C9BB6u) << y;
    EXPECT_EQ(c.at(11, y), 0xFF8C9BB6u) << y;
    EXPECT_EQ(c.at(12, y), 0u);
  }
  EXPECT_EQ(c.at(10, 4), 0u);
  EXPECT_EQ(c.at(10, 15), 0u);
}

TEST(RasterCpu, RampsFollowTheirFormulas) {
  const RasterState st = new_raster_state();
  EXPECT_EQ(st.ramps[0][0], 0xFFEFF4FBu);  // truncated, unlike the atlas's rounded 0xFFF0F5FC
  EXPECT_EQ(st.ramps[2][17], 0xFF8C9BB6u);
  EXPECT_EQ(st.ramps[3][63], 0u);
  // 0.5 / 64 is the middle of the first of 64 steps. The product is about 0.9891, and 255 times
  // that plus 0.5 truncates to 252.
  EXPECT_EQ(st.ramps[1][0] >> 24, static_cast<std::uint32_t>(255 * (1 - 0.5f / 64) * (1 - 0.2f / 64) + 0.5f));
}

TEST(RasterCpu, SpansDrawOneColumnEachThroughTheirRamp) {
  Canvas c(20, 20);
  DrawList dl = new_draw_list();
  // Span i lands in column 5 + i. The second has no height, and the fourth is too faint to show:
  // 0.004 gives a weight of 1, and 255 * 1 >> 8 is 0. Both still use up their column, so the third
  // is drawn at 7.
  const Span spans[] = {{2, 10, 1}, {2, 2, 1}, {4, 6.5f, 0.5f}, {3, 12, 0.004f}};
  push_spans(dl, Ramp::Body, 5.7f, spans);
  c.draw(dl);
  // The centre of row 2 is half a pixel into a span 8 high, so t = 0.0625, and 0.0625 * 64 = 4.
  EXPECT_EQ(c.at(5, 2), new_raster_state().ramps[0][4]);  // row 2 is at t = 0.5 / 8 + ...: step 4
  EXPECT_EQ(c.alpha(5, 9), 255u);
  EXPECT_EQ(c.alpha(5, 10), 0u);
  for (int y = 0; y < 20; ++y) EXPECT_EQ(c.at(6, y), 0u) << y;
  EXPECT_EQ(c.alpha(7, 5), 127u);  // 255 * 128 >> 8
  EXPECT_EQ(c.alpha(7, 6), 63u);   // half a pixel at half alpha: weight 64
  for (int y = 0; y < 20; ++y) EXPECT_EQ(c.at(8, y), 0u) << y;
  ASSERT_EQ(c.st.dirty.size(), 1u);
  // Four columns from 5.7 end at 9.7, snapped outwards to 5 and 10. The bottom is 10 and not 12,
  // because the faint fourth span does not stretch the box.
  EXPECT_EQ(c.st.dirty[0], (Rect{5, 2, 10, 10}));
}

TEST(RasterCpu, ThinLineIsAFainterOnePixelLine) {
  Canvas thin(40, 40), wide(40, 40);
  DrawList a = new_draw_list(), b = new_draw_list();
  // Below one pixel the width turns into alpha: 0.5 * 0.8 equals the 1 * 0.4 of the other line,
  // and the words must match exactly.
  push_line(a, 5, 5, 30, 22, 0.5f, rgba(255, 255, 255, 0.8f));
  push_line(b, 5, 5, 30, 22, 1, rgba(255, 255, 255, 0.4f));
  thin.draw(a);
  wide.draw(b);
  EXPECT_EQ(thin.px, wide.px);
  // Two empty canvases would also be equal, so this makes sure that a line was drawn.
  EXPECT_GT(thin.painted(), 25);
}

TEST(RasterCpu, PolygonUsesItsFirstSixteenPoints) {
  // A 20-point polygon whose last four points reach far to the right: only the first 16 fill.
  std::vector<Vec2> pts;
  for (int i = 0; i < 16; ++i) {
    const float a = static_cast<float>(i) / 16 * 2 * std::numbers::pi_v<float>;
    pts.push_back({20 + 10 * std::cos(a), 20 + 10 * std::sin(a)});
  }
  for (int i = 0; i < 4; ++i) pts.push_back({70, 20 + static_cast<float>(i)});
  Canvas c(100, 40);
  DrawList dl = new_draw_list();
  push_polygon(dl, pts, WHITE);
  c.draw(dl);
  EXPECT_EQ(c.at(20, 20), 0xFFFFFFFFu);
  // Column 40 lies between the circle's edge at 30 and the far points at 70, so it would be
  // painted if those points took part in the fill.
  EXPECT_EQ(c.at(40, 20), 0u);
  ASSERT_EQ(c.st.dirty.size(), 1u);
  // The box is measured over all 20 points, including those that do not fill: 70 + 1 = 71.
  EXPECT_EQ(c.st.dirty[0].r, 71);
  // Both windings fill the same pixels; a degenerate polygon records nothing.
  Canvas d(100, 40);
  DrawList rev = new_draw_list();
  // Walking backwards from the fifth point from the end skips the four far points and gives the
  // circle's sixteen in the opposite winding.
  std::vector<Vec2> back(pts.rbegin() + 4, pts.rend());
  push_polygon(rev, back, WHITE);
  const Vec2 flat[] = {{1, 1}, {5, 5}, {9, 9}};
  push_polygon(rev, flat, WHITE);
  d.draw(rev);
  for (int x = 0; x < 40; ++x) EXPECT_EQ(d.at(x, 20), c.at(x, 20)) << x;
  EXPECT_EQ(d.st.dirty.size(), 1u);
}

TEST(RasterCpu, ErasePolygonRemovesWhatWasDrawnBeneath) {
  Canvas c(40, 40);
  DrawList dl = new_draw_list();
  push_fill_rect(dl, 0, 0, 40, 40, rgba(100, 150, 200, 1));
  const Vec2 square[] = {{10, 10}, {20.5f, 10}, {20.5f, 20}, {10, 20}};
  // Erasing scales what is already in the buffer by the uncovered share, so it has to come after
  // the fill in the list.
  push_erase_polygon(dl, square);
  c.draw(dl);
  EXPECT_EQ(c.at(15, 15), 0u);
  EXPECT_EQ(c.at(20, 15), 0x7F324B64u);  // half covered: each channel * 128 >> 8
  EXPECT_EQ(c.at(25, 15), 0xFF6496C8u);
  EXPECT_EQ(c.at(9, 15), 0xFF6496C8u);
}

TEST(RasterCpu, SoftDiscStopsWhereItsContributionRoundsToNothing) {
  Canvas faint(60, 60);
  DrawList dl = new_draw_list();
  // 255 * 0.001 is about 0.26, less than one step of a channel, so no pixel changes. The dirty
  // rectangle is still the sprite's whole box, 30 +- 21.
  push_sprite(dl, SpriteKind::SoftDisc, 30, 30, 20, 0, rgba(255, 255, 255, 0.001f));
  faint.draw(dl);
  EXPECT_EQ(faint.painted(), 0);
  ASSERT_EQ(faint.st.dirty.size(), 1u);
  EXPECT_EQ(faint.st.dirty[0], (Rect{9, 9, 51, 51}));

  Canvas full(60, 60);
  DrawList dl2 = new_draw_list();
  push_sprite(dl2, SpriteKind::SoftDisc, 30, 30, 20, 0, WHITE);
  full.draw(dl2);
  int reach = 0;
  for (int x = 30; x < 60; ++x)
    if (full.at(x, 30) != 0) reach = x - 30;
  EXPECT_EQ(reach, 18);  // drawn out to about 0.96 of the radius: 18.5 < 19.2 < 19.5
  EXPECT_EQ(full.at(30, 30), 0xFFFFFFFFu);
}

TEST(RasterCpu, HardDotCoversItsArea) {
  for (float r : {3.0f, 7.5f, 20.0f}) {
    Canvas c(60, 60);
    DrawList dl = new_draw_list();
    // The centre is off the pixel grid, so the edge pixels are partly covered and their alphas
    // have to add up to the circle's area within 2 %. The largest dot still fits in the buffer, so
    // clipping takes nothing from the sum.
    push_sprite(dl, SpriteKind::Dot, 30.3f, 29.8f, r, 0, WHITE);
    c.draw(dl);
    double sum = 0;
    for (std::uint32_t p : c.px) sum += (p >> 24) / 255.0;
    EXPECT_NEAR(sum, std::numbers::pi * r * r, 0.02 * std::numbers::pi * r * r) << r;
  }
}

TEST(RasterCpu, EllipseIsSolidInsideAndSoftAtItsEdge) {
  Canvas c(60, 60);
  DrawList dl = new_draw_list();
  push_ellipse(dl, 30, 30, 20, 8, WHITE);
  c.draw(dl);
  EXPECT_EQ(c.at(30, 30), 0xFFFFFFFFu);
  // Soft edge by the smaller radius: coverage (1 - sqrt(q)) * 8 + 0.5.
  const float qx = 19.5f / 20, qy = 0.5f / 8;
  const float cov = (1 - std::sqrt(qx * qx + qy * qy)) * 8 + 0.5f;
  EXPECT_EQ(c.at(49, 30) >> 24, 255 * static_cast<std::uint32_t>(cov * 256) >> 8);
  EXPECT_EQ(c.at(51, 30), 0u);
  EXPECT_EQ(c.at(30, 39), 0u);
}

// A sprite at an integer centre with the cell's own radius hits texel centres exactly, so the
// drawn alpha is the cell's texel alpha: which cell was sampled shows.
TEST(RasterCpu, AtlasSpritesSampleTheCellOfTheirSize) {
  const SpriteAtlas& atlas = sprite_atlas();
  const struct { float r; int cls; } cases[] = {{2, 0}, {47, 4}};
  for (const auto& cs : cases) {
    const AtlasCell cell = atlas_cell(2, cs.cls);
    // Ties the drawn radius to the cell: side 6 goes with radius 2 and side 96 with radius 47. At
    // any other radius the sprite would be scaled and its texels would not fall on pixels one to
    // one.
    ASSERT_EQ(static_cast<float>(cell.side) / 2 - 1, cs.r);
    Canvas c(120, 120);
    DrawList dl = new_draw_list();
    push_sprite(dl, SpriteKind::Crystal, 60, 60, cs.r, 0, WHITE);
    c.draw(dl);
    const int half = cell.side / 2;
    int checked = 0;
    for (int ty = 0; ty < cell.side - 1; ++ty)
      for (int tx = 0; tx < cell.side - 1; ++tx) {
        const int x = 60 + tx - half, y = 60 + ty - half;
        const float dx = static_cast<float>(x) + 0.5f - 60, dy = static_cast<float>(y) + 0.5f - 60;
        // Leaves out the corners beyond the sprite's round reach. For radius 2 the limit is a
        // squared distance of 4.8: the outermost row and column, 2.5 away, drop out and 16 texels
        // remain.
        if ((dx * dx + dy * dy) / (cs.r * cs.r) > 1.2f) continue;
        const std::uint32_t a = atlas.pixels[static_cast<std::size_t>(cell.y + ty) * ATLAS_WIDTH + cell.x + tx] >> 24;
        const std::uint32_t k = static_cast<std::uint32_t>(static_cast<float>(a) / 255 * 256);
        // A texel alpha of 255 gives weight 256, which stores the full value. One of 100 gives
        // weight 100 and 255 * 100 >> 8 = 99.
        EXPECT_EQ(c.alpha(x, y), k >= 256 ? 255 : 255 * k >> 8) << cs.r << " " << tx << "," << ty;
        ++checked;
      }
    EXPECT_GT(checked, 10);
  }
}

// Rows are drawn four pixels at a time where the group fits in the buffer, one by one otherwise:
// a buffer three pixels wide takes no group, so its pixels must equal the same columns of a wide
// buffer.
TEST(RasterCpu, FourPixelRowsMatchTheOneByOneRule) {
  const struct {
    const char* name;
    void (*push)(DrawList&, float x, float y);
  } shapes[] = {
      {"dot", [](DrawList& dl, float x, float y) { push_sprite(dl, SpriteKind::Dot, x, y, 2.2f, 0, rgba(250, 200, 100, 0.9f)); }},
      {"soft disc", [](DrawList& dl, float x, float y) { push_sprite(dl, SpriteKind::SoftDisc, x, y, 2.4f, 0, rgba(200, 220, 255, 0.8f)); }},
      {"glow", [](DrawList& dl, float x, float y) { push_sprite(dl, SpriteKind::Glow, x, y, 2.5f, 0, WHITE); }},
      {"line", [](DrawList& dl, float x, float y) { push_line(dl, x - 1.4f, y - 6, x + 1.3f, y + 5, 1.3f, rgba(255, 255, 255, 0.7f)); }},
  };
  for (const auto& shape : shapes) {
    for (const std::int32_t left : {7, 8, 9, 10}) {
      // The narrow buffer shows screen columns left to left + 2. Moving it through four positions
      // compares different parts of the shape, and so different places within a group of four.
      Canvas wide(64, 30), narrow(3, 30, left, 0);
      wide.px.assign(wide.px.size(), 0x40102030u);  // something underneath to blend over
      narrow.px.assign(narrow.px.size(), 0x40102030u);
      DrawList dl = new_draw_list();
      shape.push(dl, 9.37f, 15.2f);
      wide.draw(dl);
      narrow.draw(dl);
      int painted = 0;
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 3; ++x) {
          EXPECT_EQ(narrow.at(x, y), wide.at(left + x, y)) << shape.name << " " << left + x << "," << y;
          painted += narrow.at(x, y) != 0x40102030u;
        }
      // Guards against a comparison of bare background, which would match without drawing
      // anything.
      EXPECT_GT(painted, 3) << shape.name << " " << left;
    }
  }
}

// A call with the same list as the last one may keep the pixels, but they and the report must be
// what clearing and drawing again gives: over a buffer that started with something in it, the
// first repeat still clears the rectangles' slack and redraws over nothing.
TEST(RasterCpu, RepeatedListsGiveWhatARedrawGives) {
  DrawList dl = new_draw_list();
  push_sprite(dl, SpriteKind::SoftDisc, 12.3f, 14.6f, 6, 0, rgba(200, 220, 255, 0.7f));
  push_sprite(dl, SpriteKind::Crystal, 21, 12, 5, 0.4f, WHITE);
  push_line(dl, 30, 3, 33, 20, 1.6f, rgba(255, 255, 255, 0.6f));
  // The reference: the same list drawn once over an empty buffer.
  Canvas clean(48, 32);
  clean.draw(dl);

  Canvas c(48, 32);
  // The first call blends over this colour. The second clears the dirty rectangles to zero and
  // draws again, so from then on the pixels inside them match the reference while those outside
  // keep the colour.
  c.px.assign(c.px.size(), 0x40102030u);
  c.draw(dl);
  const std::vector<Rect> rects = c.st.dirty;
  for (int call = 0; call < 3; ++call) {
    c.draw(dl);
    ASSERT_EQ(c.st.dirty, rects) << call;
    ASSERT_TRUE(c.st.update_rect.has_value());
    EXPECT_EQ(*c.st.update_rect, clean.st.update_rect) << call;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 48; ++x) {
        const bool inside = std::any_of(rects.begin(), rects.end(),
                                        [&](const Rect& r) { return x >= r.l && x < r.r && y >= r.t && y < r.b; });
        ASSERT_EQ(c.at(x, y), inside ? clean.at(x, y) : 0x40102030u) << call << " " << x << "," << y;
      }
  }
  // One command moved: drawn again, the old place cleared.
  dl.cmds[0].v[0] += 3;
  c.draw(dl);
  clean.draw(dl);
  EXPECT_EQ(c.at(10, 14), clean.at(10, 14));
  EXPECT_EQ(c.at(17, 14), clean.at(17, 14));
  EXPECT_NE(c.at(17, 14), 0u);
}

TEST(RasterCpu, HeavyListsAreDrawnWhole) {
  Canvas c(200, 200);
  DrawList dl = new_draw_list();
  // One-pixel squares filling rows 0 to 89 of the first 100 columns, none overlapping, so a lost
  // command shows up as a missing pixel.
  for (int i = 0; i < 9000; ++i) push_fill_rect(dl, static_cast<float>(i % 100), static_cast<float>(i / 100), static_cast<float>(i % 100 + 1), static_cast<float>(i / 100 + 1), WHITE);
  std::vector<Span> spans(40000, Span{150, 151, 1});
  // Span i lands in column i - 39900, so the first 39900 fall left of the buffer and the rest fill
  // columns 0 to 99 of row 150, clear of the squares.
  push_spans(dl, Ramp::Rim, -39900, spans);  // only the last 100 fall inside
  c.draw(dl);
  EXPECT_EQ(c.painted(), 9000 + 100);
}

TEST(RasterCpu, RefusesListsAndBuffersThatDoNotAddUp) {
  DrawList dl = new_draw_list();
  push_fill_rect(dl, 0, 0, 5, 5, WHITE);
  DrawCmd bad;
  bad.tag = DrawTag::Spans;
  bad.first = 0;
  bad.count = 3;  // no spans in the list
  // Written straight into the list, since the push functions record a range together with its
  // data. A range that runs past the stored spans or points is skipped without a dirty rectangle,
  // and the rectangle before it is still drawn: 5 * 5 = 25 pixels.
  dl.cmds.push_back(bad);
  bad.tag = DrawTag::Polygon;
  dl.cmds.push_back(bad);
  Canvas c(10, 10);
  c.draw(dl);
  EXPECT_EQ(c.painted(), 25);
  EXPECT_EQ(c.st.dirty.size(), 1u);

  RasterState st = new_raster_state();
  // 50 words for a 10 x 10 buffer that needs 100. The call has to leave them alone and report no
  // update, since drawing by the given size would write past the end.
  std::vector<std::uint32_t> small(50, 0);
  raster_cpu(st, dl, small, 10, 10, 0, 0);
  EXPECT_EQ(std::count(small.begin(), small.end(), 0u), 50);
  EXPECT_FALSE(st.update_rect.has_value());
}

}  // namespace
}  // namespace korvel
