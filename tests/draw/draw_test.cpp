/*
 * Checks how draw commands are recorded, filtered and culled. Most tests fill a fresh DrawList
 * through the push or emit functions, and the culling tests then pass it to cull_commands with one
 * paused monitor and look at what is left. The shapes sit just inside or just outside a limit, so
 * a small change to a margin or threshold flips a result. A separate test pins the packed
 * premultiplied color.
 */
#include "draw/draw.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace korvel {
namespace {

// Left, top, right, bottom: x runs from 100 to 200 and y from 0 to 100. A box that only touches an
// edge counts as outside.
constexpr Rect PAUSED{100, 0, 200, 100};

struct CullCase {
  const char* name;
  void (*fill)(DrawList&);
  // Each fill pushes exactly one command, so kept means a list of one afterwards and not kept an
  // empty list.
  bool kept;
};

void sprite_touching_edge(DrawList& dl) {
  // box right = 92 + 1.5 * 4 + 2 = 100, the paused monitor's left edge
  push_sprite(dl, SpriteKind::Dot, 92, 50, 4, 0, WHITE);
}
// Half a pixel further right the box ends at 92.5 + 6 + 2 = 100.5, inside the monitor.
void sprite_overlapping(DrawList& dl) { push_sprite(dl, SpriteKind::Dot, 92.5f, 50, 4, 0, WHITE); }
// The same triangle as polygon_on_paused, but an erase survives culling wherever it lies.
void erase_on_paused(DrawList& dl) {
  const std::array<Vec2, 3> pts{{{120, 10}, {180, 10}, {150, 60}}};
  push_erase_polygon(dl, pts);
}
void polygon_no_points(DrawList& dl) { push_polygon(dl, {}, WHITE); }
void polygon_on_paused(DrawList& dl) {
  const std::array<Vec2, 3> pts{{{120, 10}, {180, 10}, {150, 60}}};
  push_polygon(dl, pts, WHITE);
}
// Taken as one pixel wide, the column ends at 100.5 and is culled, though its real width would end
// at 99.7. The next one ends at 99.9 and stays.
void thin_column_next_to_edge(DrawList& dl) { push_column(dl, Ramp::Body, 99.5f, 0.2f, 10, 20, 1); }
void thin_column_clear_of_edge(DrawList& dl) { push_column(dl, Ramp::Body, 98.9f, 0.2f, 10, 20, 1); }
// With width 2 the line's box reaches about 2 past its end point, so 97.9 stays clear of 100 and
// 98.1 does not.
void line_near(DrawList& dl) { push_line(dl, 0, 50, 97.9f, 50, 2, WHITE); }
void line_reaching(DrawList& dl) { push_line(dl, 0, 50, 98.1f, 50, 2, WHITE); }
// The box goes one pixel beyond the radius: 104 - 3 - 1 = 100 only touches the bottom edge, while
// 103.9 gives 99.9 and overlaps.
void ellipse_below(DrawList& dl) { push_ellipse(dl, 150, 104, 3, 3, WHITE); }
void ellipse_reaching(DrawList& dl) { push_ellipse(dl, 150, 103.9f, 3, 3, WHITE); }
void rect_touching(DrawList& dl) { push_fill_rect(dl, 200, 0, 210, 10, WHITE); }
void spans_empty(DrawList& dl) { push_spans(dl, Ramp::Body, 150, {}); }

TEST(CullCommands, KeepsOrDropsEachKindByItsBox) {
  const CullCase cases[] = {
      {"sprite whose box touches the edge", sprite_touching_edge, true},
      {"sprite reaching over the edge", sprite_overlapping, false},
      {"erase polygon on the paused monitor", erase_on_paused, true},
      {"polygon with no points", polygon_no_points, true},
      {"polygon on the paused monitor", polygon_on_paused, false},
      {"column of width 0.2 counts one pixel wide", thin_column_next_to_edge, false},
      {"thin column clear of the edge", thin_column_clear_of_edge, true},
      {"line stopping short", line_near, true},
      {"line reaching in", line_reaching, false},
      {"ellipse below the monitor", ellipse_below, true},
      {"ellipse reaching in", ellipse_reaching, false},
      {"rectangle touching the right edge", rect_touching, true},
      {"spans with no columns", spans_empty, false},
  };
  for (const CullCase& c : cases) {
    DrawList dl = new_draw_list();
    c.fill(dl);
    cull_commands(dl, std::span(&PAUSED, 1));
    EXPECT_EQ(dl.cmds.size(), c.kept ? 1u : 0u) << c.name;
  }
}

TEST(CullCommands, SpansLoseTheirColumnsOnThePausedMonitor) {
  DrawList dl = new_draw_list();
  std::vector<Span> all_on(10, Span{10, 20, 1});
  push_spans(dl, Ramp::Body, 120, all_on);
  push_spans(dl, Ramp::Lit, 95.5f, all_on);  // columns 95..104: five off, five on
  push_fill_rect(dl, 0, 0, 10, 10, WHITE);
  cull_commands(dl, std::span(&PAUSED, 1));

  ASSERT_EQ(dl.cmds.size(), 2u);
  EXPECT_EQ(dl.cmds[0].sub, static_cast<std::uint8_t>(Ramp::Lit));
  EXPECT_EQ(dl.cmds[1].tag, DrawTag::FillRect);
  // Culled columns stay in the shared span array with alpha 0, so the second command's columns
  // still start at index 10.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(dl.spans[i].alpha, 0) << i;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(dl.spans[10 + i].alpha, i < 5 ? 1.0f : 0.0f) << i;
}

TEST(CullCommands, SpansThatWereAlreadyInvisibleDoNotKeepTheCommand) {
  DrawList dl = new_draw_list();
  // One span has no height and the other is too faint to show. Both lie far left of the paused
  // monitor, so only their invisibility can drop the command.
  const std::array<Span, 2> spans{{{10, 10, 1}, {10, 20, 0.004f}}};
  push_spans(dl, Ramp::Body, 0, spans);
  cull_commands(dl, std::span(&PAUSED, 1));
  EXPECT_TRUE(dl.cmds.empty());
}

TEST(DrawList, GrowsPastItsRoomAndKeepsTheLargerRoom) {
  DrawList dl = new_draw_list();
  for (int i = 0; i < 9000; ++i) push_sprite(dl, SpriteKind::Dot, 1, 1, 1, 0, WHITE);
  std::vector<Span> spans(40000, Span{0, 1, 1});
  push_spans(dl, Ramp::Body, 0, spans);
  EXPECT_EQ(dl.cmds.size(), 9001u);
  clear_draw_list(dl);
  EXPECT_TRUE(dl.cmds.empty());
  // Clearing empties the list but keeps its memory for reuse; only drop_draw_list gives it back.
  EXPECT_GE(dl.cmds.capacity(), 9001u);
  EXPECT_GE(dl.spans.capacity(), 40000u);
  drop_draw_list(dl);
  EXPECT_EQ(dl.cmds.capacity(), 0u);
}

TEST(Color, PremultipliesPerPixelWithClampedAlpha) {
  // The word is laid out as alpha, red, green, blue: alpha 0.5 gives 0x80, and 200, 100, 50 halve
  // to 0x64, 0x32, 0x19.
  EXPECT_EQ(premultiplied_word(rgba(200, 100, 50, 0.5f)), 0x80643219u);
  EXPECT_EQ(premultiplied_word(rgba(200, 100, 50, 1.7f)), 0xFFC86432u);
  EXPECT_EQ(premultiplied_word(rgba(200, 100, 50, -0.3f)), 0u);
  // NaN fails every ordered comparison, so a plain clamp could let it through; it must count as
  // fully transparent.
  EXPECT_EQ(premultiplied_word(rgba(200, 100, 50, std::nanf(""))), 0u);
}

TEST(Emitters, SkipTinyAndFaintShapes) {
  DrawList dl = new_draw_list();
  emit_sprite(dl, SpriteKind::Dot, 0, 0, 0.05f, 0, WHITE);
  emit_sprite(dl, SpriteKind::Dot, 0, 0, 1, 0, with_alpha(WHITE, 0.004f));
  emit_ellipse(dl, 0, 0, 1, 0.05f, WHITE);
  emit_line(dl, 0, 0, 1, 1, 0.05f, WHITE);
  emit_polygon(dl, {}, with_alpha(WHITE, 0.004f));
  EXPECT_TRUE(dl.cmds.empty());
  // Just above both limits, size 0.05 and alpha 0.004, the sprite is recorded. The polygon is
  // tested on alpha alone, so one without points is recorded too.
  emit_sprite(dl, SpriteKind::Dot, 0, 0, 0.051f, 0, with_alpha(WHITE, 0.0041f));
  emit_polygon(dl, {}, WHITE);
  EXPECT_EQ(dl.cmds.size(), 2u);
}

}  // namespace
}  // namespace korvel
