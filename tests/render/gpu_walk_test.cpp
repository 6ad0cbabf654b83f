/*
 * Runs the walk over a draw list against a recording sink, so the order of the drawing calls and
 * the staged sprite data can be checked without a graphics device. A test pushes commands into the
 * list, walks it, and compares the sink's lines and batches with what it expects. Sprites, columns
 * and spans gather in a shared staging buffer that is flushed before another kind of command and
 * at the end. The remaining tests call the helpers for sprite cells, colours, error texts and the
 * swap chain's size directly.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "draw/draw.h"
#include "render/gpu.h"
#include "support/scoped_data_dir.h"

namespace korvel {
namespace {

// Records what the walk asks of Direct2D, one line per call, and keeps the sprite batches.
class RecordingSink : public GpuSink {
 public:
  std::vector<std::string> ops;
  std::vector<SpriteStaging> batches;
  std::vector<std::vector<Vec2>> polygons;
  std::vector<GpuColor> brushes;
  // Handed out once and then cleared, so a second walk with the same sink succeeds here. The two
  // errors below stay set until the test changes them.
  GpuError sprites_error;  // given by the next draw_sprites
  GpuError end_error;
  GpuError present_error;
  bool erase_ok = true;

  void begin_draw(float left, float top) override { ops.push_back(fmt::format("begin {} {}", left, top)); }
  GpuError draw_sprites(const SpriteStaging& staged) override {
    ops.push_back(fmt::format("sprites {}", staged.dst.size()));
    // A copy, because the walk empties its staging buffer after a flush and the test looks at the
    // batch later.
    batches.push_back(staged);
    return std::exchange(sprites_error, std::nullopt);
  }
  void fill_polygon(std::span<const Vec2> points, const GpuColor& brush) override {
    ops.push_back(fmt::format("polygon {}", points.size()));
    polygons.emplace_back(points.begin(), points.end());
    brushes.push_back(brush);
  }
  // Adds the points to the same vector as fill_polygon but no brush, so polygons and brushes line
  // up by index only in a test without erases.
  bool erase_polygons(const DrawList& list, std::span<const DrawCmd> run) override {
    ops.push_back(fmt::format("erase {}", run.size()));
    for (const DrawCmd& cmd : run) {
      const auto pts = command_points(list, cmd);
      polygons.emplace_back(pts.begin(), pts.end());
    }
    return erase_ok;
  }
  void draw_line(Vec2 a, Vec2 b, float width, const GpuColor& brush) override {
    ops.push_back(fmt::format("line {} {} {} {} {}", a.x, a.y, b.x, b.y, width));
    brushes.push_back(brush);
  }
  void fill_ellipse(Vec2 c, float rx, float ry, const GpuColor& brush) override {
    ops.push_back(fmt::format("ellipse {} {} {} {}", c.x, c.y, rx, ry));
    brushes.push_back(brush);
  }
  void fill_rect(const GpuRectF& r, const GpuColor& brush) override {
    ops.push_back(fmt::format("rect {} {} {} {}", r.left, r.top, r.right, r.bottom));
    brushes.push_back(brush);
  }
  GpuError end_draw() override {
    ops.push_back("end");
    return end_error;
  }
  GpuError present(std::uint32_t interval) override {
    ops.push_back(fmt::format("present {}", interval));
    return present_error;
  }
};

using Ops = std::vector<std::string>;

// The staging buffer and the flag for the logged erase failure belong to the fixture and are
// passed to each walk, so a test that walks twice sees what carries over from one frame to the
// next.
class GpuWalk : public ::testing::Test {
 protected:
  // The origin is fixed at 0, 0; a test that needs another calls walk_draw_list itself.
  GpuError walk(bool power_saving = false) {
    return walk_draw_list(sink, staged, erase_failure_logged, list, 0, 0, power_saving);
  }
  RecordingSink sink;
  SpriteStaging staged = new_sprite_staging();
  bool erase_failure_logged = false;
  DrawList list = new_draw_list();
};

constexpr std::array<Vec2, 3> TRIANGLE{{{0, 0}, {10, 0}, {5, 8}}};

// The dot and the column share one batch of 2. The rectangle forces it out first, so that it is
// painted over them, and the glow is left for a batch of its own before the end.
TEST_F(GpuWalk, NonSpriteCommandsFlushTheSpritesStagedBeforeThem) {
  push_sprite(list, SpriteKind::Dot, 10, 10, 3, 0, WHITE);
  push_column(list, Ramp::Body, 5, 2, 0, 10, 1);
  push_fill_rect(list, 0, 1, 2, 3, WHITE);
  push_sprite(list, SpriteKind::Glow, 20, 20, 3, 0, WHITE);
  EXPECT_EQ(walk(), std::nullopt);
  EXPECT_EQ(sink.ops, (Ops{"begin 0 0", "sprites 2", "rect 0 1 2 3", "sprites 1", "end", "present 1"}));
  // The buffer is emptied but keeps its room, so the next frame can stage without allocating
  // again.
  EXPECT_TRUE(staged.dst.empty());
  EXPECT_GE(staged.dst.capacity(), SPRITE_STAGING_ROOM);
}

TEST_F(GpuWalk, AnEmptyListStillClearsEndsAndPresents) {
  // The origin reaches begin_draw unchanged, negative as it is for a screen left of the primary
  // one. Power saving turns the present interval from 1 into 2.
  EXPECT_EQ(walk_draw_list(sink, staged, erase_failure_logged, list, -1920, -8, true), std::nullopt);
  EXPECT_EQ(sink.ops, (Ops{"begin -1920 -8", "end", "present 2"}));
}

// The number after "erase" counts commands, the one after "polygon" counts points. The filled
// polygon splits the erases into runs of 3 and 1, which keeps the painting order.
TEST_F(GpuWalk, ConsecutiveErasePolygonsAreOneRun) {
  for (int i = 0; i < 3; ++i) push_erase_polygon(list, TRIANGLE);
  push_polygon(list, TRIANGLE, WHITE);
  push_erase_polygon(list, TRIANGLE);
  walk();
  EXPECT_EQ(sink.ops, (Ops{"begin 0 0", "erase 3", "polygon 3", "erase 1", "end", "present 1"}));
}

TEST_F(GpuWalk, AFailingEraseIsLoggedOnceARunAndDrawingGoesOn) {
  test::ScopedDataDir dir;
  sink.erase_ok = false;
  push_erase_polygon(list, TRIANGLE);
  push_fill_rect(list, 0, 0, 1, 1, WHITE);
  push_erase_polygon(list, TRIANGLE);
  EXPECT_EQ(walk(), std::nullopt);
  // Each walk has two separate erase runs, so four calls fail in all. The flag kept in the fixture
  // holds the log to one line, which the equal first and last positions below prove.
  EXPECT_EQ(walk(), std::nullopt);
  const std::string log = test::read_all(dir.base() / "Korvel" / "korvel.log");
  const std::string line = "] gpu: erase failed, windows over a tree may show it (logged once)\n";
  ASSERT_NE(log.find(line), std::string::npos);
  EXPECT_EQ(log.find(line), log.rfind(line));
  EXPECT_EQ(sink.ops.back(), "present 1");
}

// A brush colour is not multiplied by its alpha: red at half opacity stays 1, and 51 / 255 gives
// 0.2. Alpha is held to 0..1, so 1.7 becomes 1 and -0.3 becomes 0.
TEST_F(GpuWalk, OtherKindsGoToTheBrushInStraightColour) {
  push_polygon(list, TRIANGLE, rgba(255, 0, 51, 0.5f));
  push_line(list, 1, 2, 3, 4, 5, rgba(0, 255, 0, 1.7f));
  push_ellipse(list, 6, 7, 8, 9, rgba(0, 0, 255, -0.3f));
  push_polygon(list, {}, WHITE);
  walk();
  EXPECT_EQ(sink.ops, (Ops{"begin 0 0", "polygon 3", "line 1 2 3 4 5", "ellipse 6 7 8 9", "polygon 0", "end",
                           "present 1"}));
  EXPECT_EQ(sink.polygons[0], std::vector<Vec2>(TRIANGLE.begin(), TRIANGLE.end()));
  EXPECT_EQ(sink.brushes[0], (GpuColor{1, 0, 0.2f, 0.5f}));
  EXPECT_EQ(sink.brushes[1], (GpuColor{0, 1, 0, 1}));
  EXPECT_EQ(sink.brushes[2], (GpuColor{0, 0, 1, 0}));
}

TEST_F(GpuWalk, PointsBeyondTheListAreCutOff) {
  push_polygon(list, TRIANGLE, WHITE);
  // The list holds three points, so a count of 7 is cut to 3. The copy below keeps that count but
  // starts at 100, past the end, and must give no points.
  list.cmds.back().count = 7;
  DrawCmd past = list.cmds.back();
  past.first = 100;
  list.cmds.push_back(past);
  walk();
  ASSERT_EQ(sink.polygons.size(), 2u);
  EXPECT_EQ(sink.polygons[0].size(), 3u);
  EXPECT_TRUE(sink.polygons[1].empty());
}

// A sprite of radius 2.3 falls in size class 1 (0.9 r = 2.07): the 12-pixel cell at x 9,
// whose shape radius is 5 texels, so the cell covers 2.3 * 6 / 5 = 2.76 px each way.
TEST_F(GpuWalk, SpriteInstanceCutsItsCellAndTurnsAndPlacesIt) {
  push_sprite(list, SpriteKind::Crystal, 40, 30, 2.3f, 0.5f, rgba(200, 100, 50, 0.5f));
  walk();
  ASSERT_EQ(sink.batches.size(), 1u);
  const SpriteStaging& b = sink.batches[0];
  ASSERT_EQ(b.dst.size(), 1u);
  // The rectangle is centred on the origin, so the matrix can turn it about its own middle before
  // moving it to 40, 30.
  EXPECT_FLOAT_EQ(b.dst[0].right, 2.3f * 6 / 5);
  EXPECT_FLOAT_EQ(b.dst[0].left, -2.3f * 6 / 5);
  EXPECT_EQ(b.dst[0].top, b.dst[0].left);
  EXPECT_EQ(b.dst[0].bottom, b.dst[0].right);
  // Rows of the atlas lie 98 texels apart and the crystal is in row 2, so the top is 1 + 196 = 197
  // and the bottom 197 + 12 = 209.
  EXPECT_EQ(b.src[0], (GpuRectU{9, 1 + 98 * 2, 21, 13 + 98 * 2}));
  EXPECT_EQ(b.colors[0], (GpuColor{200 / 255.0f * 0.5f, 100 / 255.0f * 0.5f, 50 / 255.0f * 0.5f, 0.5f}));
  EXPECT_EQ(b.transforms[0], (GpuMatrix{std::cos(0.5f), std::sin(0.5f), -std::sin(0.5f), std::cos(0.5f), 40, 30}));
}

// The class is the smallest whose shape radius, half the side less 1, is at least 0.9 of the
// sprite's: 2, 5, 11, 23, and the largest cell for anything beyond. The cases sit on both sides of
// each step: 0.9 * 2.2 = 1.98 still fits the 6-texel cell, 0.9 * 2.3 = 2.07 needs the 12-texel
// one.
TEST(GpuSpriteInstance, SizeClassFollowsNineTenthsOfTheRadius) {
  struct Case {
    float radius;
    std::uint32_t left, side;
  };
  const Case cases[] = {
      {0.5f, 1, 6},   {2.2f, 1, 6},    {2.3f, 9, 12},  {5.5f, 9, 12}, {5.6f, 23, 24},
      {12.2f, 23, 24}, {12.3f, 49, 48}, {25.5f, 49, 48}, {25.6f, 99, 96}, {300, 99, 96},
  };
  for (const Case& c : cases) {
    DrawCmd cmd;
    cmd.v[2] = c.radius;
    cmd.sub = 4;
    const SpriteInstance s = sprite_instance(cmd);
    EXPECT_EQ(s.src, (GpuRectU{c.left, 1 + 98 * 4, c.left + c.side, 1 + 98 * 4 + c.side})) << c.radius;
    const float half = c.side / 2.0f;
    // The target grows by the cell's margin, so the shape itself keeps the wanted radius: for 300
    // in the 96-texel cell, 300 * 48 / 47 is about 306.4.
    EXPECT_FLOAT_EQ(s.dst.right, c.radius * half / (half - 1)) << c.radius;
  }
}

TEST(GpuColours, TintsArePremultipliedAndAlphaIsClamped) {
  EXPECT_EQ(premultiplied_tint(rgba(255, 255, 255, 1.7f)), (GpuColor{1, 1, 1, 1}));
  EXPECT_EQ(premultiplied_tint(rgba(255, 255, 255, -0.3f)), (GpuColor{0, 0, 0, 0}));
  // Not-a-number has to end as fully transparent; a clamp made of plain comparisons could let it
  // through, as every ordering comparison with it is false.
  EXPECT_EQ(premultiplied_tint(rgba(255, 255, 255, std::numeric_limits<float>::quiet_NaN())), (GpuColor{0, 0, 0, 0}));
  EXPECT_EQ(brush_color(rgba(255, 51, 0, 0.25f)), (GpuColor{1, 0.2f, 0, 0.25f}));
}

TEST_F(GpuWalk, ColumnsAndSpansAreStretchedFromTheMiddleOfTheirRampStrip) {
  push_column(list, Ramp::Shadow, 5, 3, 10, 30, 0);
  push_column(list, Ramp::Body, 5, 3, 10, 30, 1.7f);
  const std::array<Span, 5> spans{{
      {0, 10, 0.004f},   // too faint: not staged
      {0, 10, 0.0041f},  // staged
      {10, 10, 1},       // no height: not staged
      {2, 9, 1.5f},      // staged at full opacity
      {0, 10, std::numeric_limits<float>::quiet_NaN()},
  }};
  // Each span is one pixel wide and takes its x from its index, counting the skipped ones too:
  // index 1 starts at 101.5 and index 3 at 103.5.
  push_spans(list, Ramp::Lit, 100.5f, spans);
  walk();
  ASSERT_EQ(sink.batches.size(), 1u);
  const SpriteStaging& b = sink.batches[0];
  // Two columns and two of the five spans.
  ASSERT_EQ(b.dst.size(), 4u);
  EXPECT_EQ(b.dst[0], (GpuRectF{5, 10, 8, 30}));
  EXPECT_EQ(b.src[0], (GpuRectU{216, 1, 218, 65}));
  // A column of zero opacity is staged all the same; the threshold for faint ones applies to
  // spans.
  EXPECT_EQ(b.colors[0], (GpuColor{0, 0, 0, 0}));
  EXPECT_EQ(b.src[1], (GpuRectU{198, 1, 200, 65}));
  EXPECT_EQ(b.colors[1], (GpuColor{1, 1, 1, 1}));
  EXPECT_EQ(b.dst[2], (GpuRectF{101.5f, 0, 102.5f, 10}));
  EXPECT_EQ(b.src[2], (GpuRectU{204, 1, 206, 65}));
  EXPECT_EQ(b.colors[2], (GpuColor{0.0041f, 0.0041f, 0.0041f, 0.0041f}));
  EXPECT_EQ(b.dst[3], (GpuRectF{103.5f, 2, 104.5f, 9}));
  EXPECT_EQ(b.colors[3], (GpuColor{1, 1, 1, 1}));
  // Columns and spans are placed by their rectangles alone, so each keeps the default matrix.
  for (const GpuMatrix& m : b.transforms) EXPECT_EQ(m, GpuMatrix{});
}

TEST_F(GpuWalk, CommandsOutsideTheAtlasOrTheListDrawNothing) {
  push_sprite(list, SpriteKind::Dot, 10, 10, 3, 0, WHITE);
  // Changed after the push, since the push functions take a named kind. Row 4 is the last one for
  // sprites, as the size class test uses it, and 3 is the last ramp.
  list.cmds.back().sub = 5;
  push_column(list, Ramp::Body, 5, 2, 0, 10, 1);
  list.cmds.back().sub = 4;
  const std::array<Span, 2> spans{{{0, 10, 1}, {0, 10, 1}}};
  push_spans(list, Ramp::Body, 0, spans);
  list.cmds.back().count = 9;  // only two spans exist
  walk();
  ASSERT_EQ(sink.batches.size(), 1u);
  EXPECT_EQ(sink.batches[0].dst.size(), 2u);
}

TEST_F(GpuWalk, TheFirstErrorWinsAndEndDrawStillRuns) {
  push_sprite(list, SpriteKind::Dot, 10, 10, 3, 0, WHITE);
  push_fill_rect(list, 0, 0, 1, 1, WHITE);
  push_sprite(list, SpriteKind::Dot, 10, 10, 3, 0, WHITE);
  sink.sprites_error = "AddSprites failed: HRESULT 0x80004005 Unspecified error";
  sink.end_error = "EndDraw failed: HRESULT 0x8899000c ";
  // The rectangle triggers the first flush, which fails. The rectangle, the second dot and the
  // present are then skipped, but the end still runs to close the begin. Its own error is dropped
  // in favour of the earlier one.
  EXPECT_EQ(walk(), "AddSprites failed: HRESULT 0x80004005 Unspecified error");
  EXPECT_EQ(sink.ops, (Ops{"begin 0 0", "sprites 1", "end"}));
  // The failed batch is thrown away as well, or its sprite would be drawn again in the next frame.
  EXPECT_TRUE(staged.dst.empty());

  sink.ops.clear();
  // The sprite error was used up by the first walk, so everything is drawn this time. The end
  // fails, and the frame is not presented.
  EXPECT_EQ(walk(), "EndDraw failed: HRESULT 0x8899000c ");
  EXPECT_EQ(sink.ops, (Ops{"begin 0 0", "sprites 1", "rect 0 0 1 1", "sprites 1", "end"}));

  sink.ops.clear();
  sink.end_error.reset();
  sink.present_error = present_error_text(0x887a0005);
  EXPECT_EQ(walk(), "Present failed: HRESULT 0x887a0005");
}

// The code is padded to eight digits, so 0x5 becomes 0x00000005. With an empty message the space
// after the code remains, while the text for a failed present ends at the code.
TEST(GpuErrorText, HresultAsEightLowerCaseHexDigits) {
  EXPECT_EQ(com_error_format("CreateSwapChainForComposition", 0x80004001, "Not implemented."),
            "CreateSwapChainForComposition failed: HRESULT 0x80004001 Not implemented.");
  EXPECT_EQ(com_error_format("Commit", 0x5, "x"), "Commit failed: HRESULT 0x00000005 x");
  EXPECT_EQ(com_error_format("ID2D1DeviceContext3 cast (needs Windows 10 1703+)", 0x80004002, ""),
            "ID2D1DeviceContext3 cast (needs Windows 10 1703+) failed: HRESULT 0x80004002 ");
  EXPECT_EQ(present_error_text(0x887A0001), "Present failed: HRESULT 0x887a0001");
}

// A side that is empty or reversed becomes 1. The limit is inclusive: 16384 passes and 16385 gives
// an error, with the size still reported as it was computed. The last case spans the whole 32-bit
// range, 2147483647 + 2147483648 = 4294967295, which a signed 32-bit subtraction could not hold.
TEST(GpuSwapChainSize, EachSideAtLeastOneAndAtMostTheTextureLimit) {
  struct Case {
    Rect screen;
    std::uint32_t w, h;
    const char* error;
  };
  const Case cases[] = {
      {{0, 0, 1920, 1080}, 1920, 1080, nullptr},
      {{-1920, -200, 1920, 1080}, 3840, 1280, nullptr},
      {{0, 0, 0, 0}, 1, 1, nullptr},
      {{10, 10, 0, 0}, 1, 1, nullptr},
      {{0, 0, 16384, 16384}, 16384, 16384, nullptr},
      {{0, 0, 16385, 1080}, 16385, 1080, "virtual screen 16385x1080 exceeds the 16384 px texture limit"},
      {{0, 0, 0, 16385}, 1, 16385, "virtual screen 1x16385 exceeds the 16384 px texture limit"},
      {{std::numeric_limits<std::int32_t>::min(), 0, std::numeric_limits<std::int32_t>::max(), 1}, 4294967295u, 1,
       "virtual screen 4294967295x1 exceeds the 16384 px texture limit"},
  };
  for (const Case& c : cases) {
    const SwapChainSize s = swap_chain_size(c.screen);
    EXPECT_EQ(s.width, c.w);
    EXPECT_EQ(s.height, c.h);
    EXPECT_EQ(s.error, c.error ? GpuError(c.error) : std::nullopt);
  }
}

}  // namespace
}  // namespace korvel
