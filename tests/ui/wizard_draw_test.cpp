/*
 * Pins the wizard's drawing by reading single pixels of pictures rendered in memory, without a
 * window. step_input builds the header's input, render_header_picture paints sky, snow, tile and
 * dots into 32-bit words, and at() and word() compare one of those with a colour; other tests look
 * at the DrawList before it is painted. Buttons are checked in two parts, the pixels of the body
 * and the rules that choose the colours. Off Windows, whole pictures are also held to SHA-256
 * digests.
 */
#include "ui/wizard_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/picture_dir.h"
#include "update/feed.h"

namespace korvel {
namespace {

constexpr std::uint64_t SMALL_POSITION_SALT = 0x9E3779B97F4A7C15ULL;
constexpr std::uint64_t SMALL_RADIUS_SALT = 0xCC623AF8783354E7ULL;

// Packs a colour as 0xFFRRGGBB. Alpha is forced to FF whatever the colour itself carries, because
// the pictures are opaque.
std::uint32_t word(Color c) { return 0xFF000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b; }

// Truncates both coordinates to whole pixels and indexes row by row without a bounds check, so
// callers must stay inside the picture and pass its real width.
std::uint32_t at(const std::vector<std::uint32_t>& px, std::int32_t w, float x, float y) {
  return px[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
}

// Hashes the words as they lie in memory, so the digest depends on the machine's byte order as
// well as on the pixels.
std::string hash_of(const std::vector<std::uint32_t>& px) {
  return sha256_hex(std::string_view(reinterpret_cast<const char*>(px.data()), px.size() * sizeof(std::uint32_t)));
}

// A 560 x 500 client at the default scale. Index 0 is Welcome, the one step without a tile.
HeaderInput step_input(std::size_t current, std::size_t steps = 5) {
  HeaderInput in;
  in.width = 560;
  in.height = 500;
  in.current = current;
  in.steps = steps;
  in.tile = current != 0;
  return in;
}

TEST(WizardPicture, HashMatchesItsFormula) {
  EXPECT_DOUBLE_EQ(picture_hash(0, SMALL_POSITION_SALT), 0.3464893102645874);
  EXPECT_DOUBLE_EQ(picture_hash(1, SMALL_POSITION_SALT), 0.4019719362258911);
  EXPECT_DOUBLE_EQ(picture_hash(0, SMALL_RADIUS_SALT), 0.4570657014846802);
}

TEST(WizardPicture, FlakesKeepOutOfTheTileColumn) {
  struct Case {
    std::int32_t width;
    float n;
  };
  // n is the scale. The clear column reaches 50 n to either side of the middle: at width 560 and n
  // = 1, no flake may have its x strictly between 230 and 330.
  for (const Case c : {Case{560, 1.0f}, Case{840, 1.5f}, Case{700, 1.25f}}) {
    DrawList list;
    push_header_flakes(list, c.width, 180, c.n);
    std::size_t small = 0;
    for (const DrawCmd& cmd : list.cmds) {
      // What the numbers in v mean depends on the tag, so a command of another kind ends the test
      // before they are read.
      ASSERT_EQ(cmd.tag, DrawTag::Sprite);
      const float x = cmd.v[0];
      EXPECT_FALSE(x > c.width / 2.0f - 50 * c.n && x < c.width / 2.0f + 50 * c.n) << x;
      EXPECT_GT(cmd.v[2], 0.05f);
      EXPECT_LT(cmd.v[1], 180 * 0.8f);
      if (cmd.sub == static_cast<std::uint8_t>(SpriteKind::Dot)) ++small;
    }
    // The exact count is pinned at width 560 alone; the other widths are held to the ranges above.
    if (c.width == 560) {
      EXPECT_EQ(small, 31u);
    }
  }
}

TEST(WizardPicture, DotsSitCentredBelowTheButtons) {
  // Five dots of 6 with gaps of 12 take 5 x 6 + 4 x 12 = 78, so the row starts at (560 - 78) / 2 =
  // 241 and the first centre is 3 further, at 244. The centres are 18 apart, or 27 at scale 1.5.
  const std::vector<Vec2> dots = wizard_dot_centres(560, 1, 388, 5);
  ASSERT_EQ(dots.size(), 5u);
  const float xs[] = {244, 262, 280, 298, 316};
  for (std::size_t j = 0; j < 5; ++j) {
    EXPECT_FLOAT_EQ(dots[j].x, xs[j]);
    EXPECT_FLOAT_EQ(dots[j].y, 477);
  }
  const std::vector<Vec2> wide = wizard_dot_centres(840, 1.5f, 388, 4);
  EXPECT_FLOAT_EQ(wide[0].x, (840 - (12 * 1.5f * 3 + 6 * 1.5f * 4)) / 2 + 4.5f);
  EXPECT_FLOAT_EQ(wide[3].x - wide[0].x, 3 * 27.0f);
  EXPECT_FLOAT_EQ(wide[0].y, 474 * 1.5f + 4.5f);

  // The current dot is the accent colour, the others the inactive grey.
  const std::vector<std::uint32_t> px = render_header_picture(step_input(2));
  EXPECT_EQ(at(px, 560, 280, 477), word(WIZARD_ACCENT));
  EXPECT_EQ(at(px, 560, 244, 477), word(WIZARD_INACTIVE_DOT));
  EXPECT_EQ(at(px, 560, 253, 477), word(WHITE));  // between two dots
}

TEST(WizardPicture, LayersComposeAsDrawn) {
  const std::vector<std::uint32_t> welcome = render_header_picture(step_input(0));
  const std::vector<std::uint32_t> balls = render_header_picture(step_input(1));
  // The sky's first row at the clear column, the near snow at the sky's foot, the window below.
  EXPECT_EQ(at(welcome, 560, 280, 0), 0xFF5FAEF5u);
  EXPECT_EQ(at(welcome, 560, 10, 178), word(WHITE));
  EXPECT_EQ(at(welcome, 560, 10, 300), word(WHITE));
  // The tile's centre: white at 230/256 over the sky; Welcome has no tile.
  EXPECT_NE(at(welcome, 560, 280, 60), at(balls, 560, 280, 60));
  // Blue is high in both the tile and the sky, so red shows the blend. Over a red of 0x5F, as in
  // the sky's top row, white at 230/256 gives about 239: the tile must lighten the sky without
  // hiding it.
  const std::uint32_t tile = at(balls, 560, 280, 60);
  EXPECT_GT(tile & 0xFF, 0xF0u);
  EXPECT_LT((tile >> 16) & 0xFF, 0xFFu);
  for (const std::uint32_t p : balls) EXPECT_EQ(p >> 24, 0xFFu);
}

TEST(WizardPicture, SameInputsSamePixels) {
  for (std::size_t step = 0; step < 5; ++step) {
    const std::vector<std::uint32_t> a = render_header_picture(step_input(step));
    EXPECT_EQ(a, render_header_picture(step_input(step))) << step;
    test::write_picture_if_asked("wizard_header_step" + std::to_string(step + 1) + ".png", a, 560, 500);
  }
  // The last step at 144 DPI, with both sides scaled by 1.5 along with the drawing. It is rendered
  // for the PNG and not compared with anything.
  HeaderInput hi = step_input(4);
  hi.width = 840;
  hi.height = 750;
  hi.scale = 1.5f;
  const std::vector<std::uint32_t> big = render_header_picture(hi);
  test::write_picture_if_asked("wizard_header_done_144dpi.png", big, 840, 750);
}

#if !defined(_WIN32)
// The build's own floating point decides the antialiased edges, so the hashes are this build's.
TEST(WizardPicture, GoldenHashesAt96Dpi) {
  const char* golden[] = {
      "104d1fcbf17e05081fa632c59f5e3a4ad2f7deed4a9335572aa461ef85856a92",
      "3b17994165c17ab42fe26244fe5d114e2c683a8d951f7ae57970c5f9835046fc",
      "79566e8de3963d0f986d2bd35378cb075e59ead8168965b75a762cbf3ec07763",
      "85c2a7d6812d4d9a7d056977ec68833f1e76f8e5b139982d44a11c4a765ed2ee",
      "2aeafe087bd76d488c2a493ad03834c937e5d4617fc1358451a5c08e9b4b68c9",
  };
  // The digests stand in step order. One changed pixel changes a step's digest, so an intended
  // change to the drawing means renewing the entries it touches.
  for (std::size_t step = 0; step < 5; ++step) {
    EXPECT_EQ(hash_of(render_header_picture(step_input(step))), golden[step]) << "step " << step + 1;
  }
}
#endif

TEST(WizardPicture, HighContrastIsTheWindowColourAndTheDots) {
  HeaderInput in = step_input(1);
  in.high_contrast = true;
  // A black window and pure green grey-text, neither of them a wizard colour, show which system
  // colour reached each pixel.
  in.window = Color{1, 0, 0, 0};
  in.gray_text = Color{1, 0, 255, 0};
  const std::vector<std::uint32_t> px = render_header_picture(in);
  EXPECT_EQ(at(px, 560, 262, 477), word(WIZARD_ACCENT));
  EXPECT_EQ(at(px, 560, 244, 477), 0xFF00FF00u);
  // Counts what is not window colour. A 6 px dot fits in 36 pixels, so 60 for each leaves room for
  // soft edges, while a sky of 560 x 180 would go far over the limit. The input still asks for a
  // tile, which must not appear either.
  std::size_t other = 0;
  for (const std::uint32_t p : px) other += p != 0xFF000000u ? 1 : 0;
  EXPECT_LT(other, 5u * 60u);  // the five dots' pixels only
}

TEST(WizardPicture, LowClientGetsASkyOfItsHeight) {
  // The sky is 180 rows times the scale, cut to the client's height: 180 x 1.5 = 270 of 750, but
  // 120 of 120.
  EXPECT_EQ(header_sky_rows(120, 1), 120);
  EXPECT_EQ(header_sky_rows(500, 1), 180);
  EXPECT_EQ(header_sky_rows(750, 1.5f), 270);
  HeaderInput in = step_input(0);
  in.height = 120;
  const std::vector<std::uint32_t> px = render_header_picture(in);
  EXPECT_EQ(px.size(), 560u * 120u);
  EXPECT_EQ(at(px, 560, 280, 0), 0xFF5FAEF5u);
  // A zero size still makes one pixel.
  in.width = 0;
  in.height = 0;
  EXPECT_EQ(render_header_picture(in).size(), 1u);
}

TEST(WizardButton, FocusOutlineAndFilledBody) {
  const Color window = WHITE, focus = BLACK;
  // The two calls differ only in the focus flag. Both keep the body in the same place, so gaining
  // focus paints the margin and moves nothing.
  const std::vector<std::uint32_t> plain = button_pixels(266, 42, 1, window, true, WIZARD_ACCENT, false, focus);
  const std::vector<std::uint32_t> focused = button_pixels(266, 42, 1, window, true, WIZARD_ACCENT, true, focus);
  EXPECT_EQ(at(plain, 266, 133, 21), word(WIZARD_ACCENT));
  EXPECT_EQ(at(plain, 266, 133, 1), word(WHITE));     // the 3 px margin
  EXPECT_EQ(at(focused, 266, 133, 0), word(BLACK));   // the outline, 2 px
  EXPECT_EQ(at(focused, 266, 133, 1), word(BLACK));
  EXPECT_EQ(at(focused, 266, 133, 2), word(WHITE));
  EXPECT_EQ(at(focused, 266, 133, 21), word(WIZARD_ACCENT));
  const std::vector<std::uint32_t> pressed =
      button_pixels(266, 42, 1, window, true, WIZARD_ACCENT_PRESSED, false, focus);
  EXPECT_EQ(at(pressed, 266, 133, 21), word(WIZARD_ACCENT_PRESSED));
  // An unfilled button is plain window colour throughout, even though a fill colour is passed.
  const std::vector<std::uint32_t> link = button_pixels(79, 32, 1, window, false, WIZARD_ACCENT, false, focus);
  for (const std::uint32_t p : link) EXPECT_EQ(p, word(WHITE));
  // Unlike the header picture, a button of zero size yields no pixels at all, even when filled and
  // focused.
  EXPECT_TRUE(button_pixels(0, 0, 1, window, true, WIZARD_ACCENT, true, focus).empty());
}

// System colours unlike any of the wizard's own, so that a mix-up shows.
WizardSystemColours odd_system_colours() {
  WizardSystemColours c;
  c.window = {1, 1, 2, 3};
  c.window_text = {1, 4, 5, 6};
  c.gray_text = {1, 7, 8, 9};
  c.highlight = {1, 10, 11, 12};
  c.highlight_text = {1, 13, 14, 15};
  c.hot_light = {1, 16, 17, 18};
  return c;
}

TEST(WizardColours, GlyphAndTexts) {
  const WizardSystemColours sys = odd_system_colours();
  // Done alone has its own glyph colour, and high contrast overrides it with the system's text
  // colour.
  EXPECT_EQ(wizard_glyph_colour(WizardStep::Done, false, sys), WIZARD_DONE_GREEN);
  for (const WizardStep step : {WizardStep::Balls, WizardStep::Weather, WizardStep::Login}) {
    EXPECT_EQ(wizard_glyph_colour(step, false, sys), WIZARD_ACCENT) << static_cast<int>(step);
  }
  EXPECT_EQ(wizard_glyph_colour(WizardStep::Done, true, sys), sys.window_text);
  struct Case {
    std::uint16_t id;
    bool high_contrast;
    Color colour;
  };
  // The title keeps the window text colour in both modes, while body and note change to the system
  // grey in high contrast. WIZARD_DOTS stands for an id without a colour of its own.
  for (const Case c : {Case{WIZARD_TITLE, false, sys.window_text}, Case{WIZARD_TITLE, true, sys.window_text},
                       Case{WIZARD_BODY, false, WIZARD_BODY_TEXT}, Case{WIZARD_NOTE, false, WIZARD_NOTE_TEXT},
                       Case{WIZARD_BODY, true, sys.gray_text}, Case{WIZARD_NOTE, true, sys.gray_text},
                       Case{WIZARD_DOTS, false, sys.window_text}}) {
    EXPECT_EQ(wizard_text_colour(c.id, c.high_contrast, sys), c.colour) << c.id << " " << c.high_contrast;
  }
}

TEST(WizardColours, Buttons) {
  const WizardSystemColours sys = odd_system_colours();
  struct Case {
    const char* what;
    bool filled, selected, disabled, high_contrast;
    Color fill, text;
  };
  // The flags have an order: high contrast beats disabled, and disabled beats pressed. An unfilled
  // button takes its text colour from the accent, since white text would vanish on the window.
  const Case cases[] = {
      {"continue", true, false, false, false, WIZARD_ACCENT, WHITE},
      {"continue pressed", true, true, false, false, WIZARD_ACCENT_PRESSED, WHITE},
      {"continue disabled", true, false, true, false, WIZARD_DISABLED, WHITE},
      {"continue pressed and disabled", true, true, true, false, WIZARD_DISABLED, WHITE},
      {"not now", false, false, false, false, WIZARD_ACCENT, WIZARD_ACCENT},
      {"not now pressed", false, true, false, false, WIZARD_ACCENT_PRESSED, WIZARD_ACCENT_PRESSED},
      {"continue in high contrast", true, true, true, true, sys.highlight, sys.highlight_text},
      {"not now in high contrast", false, false, false, true, sys.highlight, sys.hot_light},
  };
  for (const Case& c : cases) {
    const WizardButtonColours got = wizard_button_colours(c.filled, c.selected, c.disabled, c.high_contrast, sys);
    EXPECT_EQ(got.fill, c.fill) << c.what;
    EXPECT_EQ(got.text, c.text) << c.what;
  }
}

TEST(WizardButton, RoundedRectClampsItsRadius) {
  DrawList list;
  // The radius is cut to half the shorter side, min(30, 10 / 2, 40 / 2) = 5. That leaves the
  // upright part 10 - 2 x 5 = 0 wide, so one rectangle and four corners remain.
  push_rounded_rect(list, 0, 0, 10, 40, 30, WHITE);  // radius 5: half the width
  ASSERT_EQ(list.cmds.size(), 5u);  // the upright FillRect is empty
  EXPECT_EQ(list.cmds[0].tag, DrawTag::FillRect);
  EXPECT_FLOAT_EQ(list.cmds[0].v[1], 5);
  EXPECT_FLOAT_EQ(list.cmds[1].v[2], 5);
  DrawList square;
  // A negative radius counts as 0: both rectangles now have an area and no corner is pushed.
  push_rounded_rect(square, 0, 0, 10, 10, -3, WHITE);  // no corners
  EXPECT_EQ(square.cmds.size(), 2u);
}

}  // namespace
}  // namespace korvel
