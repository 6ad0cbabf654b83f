/*
 * Builds pixel buffers on the CPU and hands them back by value, keeping no state between calls.
 * The header picture starts as flat window colour; sky, flakes and far hills are rasterised into a
 * buffer of their own, the near hills are cut out of that buffer as a mask, and what is left is
 * composed onto the picture, followed by the translucent tile and last the step dots. A button is
 * one display list drawn straight onto its background. The colour functions at the end choose
 * between the fixed palette and the system colours.
 */
#include "ui/wizard_draw.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "core/hash.h"
#include "render/raster.h"

namespace korvel {
namespace {

constexpr float SKY_DIP = 180;
constexpr float DOT_RADIUS = 3;
// Has to stay DOT_GAP + DOT_WIDTH (12 + 6): the row is centred from those two but stepped by this
// one.
constexpr float DOT_PITCH = 18;
constexpr float DOT_GAP = 12;    // between two dots
constexpr float DOT_WIDTH = 6;   // one dot
constexpr float DOTS_BELOW = 86;  // from text_height to the dots' top, DIP
// An opaque white tile pixel becomes alpha (255 × 230) >> 8 = 229, so a little of the sky shows
// through.
constexpr std::uint32_t TILE_STRENGTH = 230;  // of 256

struct FlakeLayer {
  int count;
  std::uint64_t position_salt;
  std::uint64_t radius_salt;
  float radius_scale;  // radius = (scale × hash + offset) × N
  float radius_offset;
  SpriteKind kind;
  float alpha;
};

// Drawn in this order, the small dots first and the few large discs over them. With the hash in
// [0, 1) the radii run over 0.5 to 1, 1.5 to 2.5 and 9 to 14 times N.
constexpr FlakeLayer FLAKE_LAYERS[] = {
    {40, 0x9E3779B97F4A7C15ULL, 0xCC623AF8783354E7ULL, 0.5f, 0.5f, SpriteKind::Dot, 0.9f},
    {14, 0x3C6EF372FE94F82AULL, 0x6A99B4B1F77DD0FCULL, 1.0f, 1.5f, SpriteKind::SoftDisc, 0.8f},
    {4, 0xDAA66D2C7DDF743FULL, 0x08D12E6B76C84D11ULL, 5.0f, 9.0f, SpriteKind::SoftDisc, 0.5f},
};

std::uint32_t opaque_word(Color c) { return 0xFF000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b; }

// Clamps, then drops the fraction without rounding.
std::uint8_t channel(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

std::uint32_t byte_of(std::uint32_t word, int shift) { return (word >> shift) & 0xFFu; }

// A zeroed buffer with the list drawn into it by a fresh rasteriser.
std::vector<std::uint32_t> rasterised(const DrawList& list, std::int32_t width, std::int32_t height) {
  // Starts transparent, so the alpha of each word ends as what the list covered there; cut_out and
  // compose depend on that.
  std::vector<std::uint32_t> px(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  RasterState state = new_raster_state();
  raster_cpu(state, list, px, width, height, 0, 0);
  return px;
}

DrawList empty_list() { return DrawList{}; }

// Every channel of `a`, alpha included, scaled by what the cover leaves: (c × (255 − cover) + 127) / 255.
void cut_out(std::span<std::uint32_t> a, std::span<const std::uint32_t> cover) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Cover alpha 255 gives keep 0 and clears the word, alpha 0 gives 255 and leaves it exactly as
    // it was. `cover` must be at least as long as `a`.
    const std::uint32_t keep = 255 - byte_of(cover[i], 24);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) out |= ((byte_of(a[i], shift) * keep + 127) / 255) << shift;
    a[i] = out;
  }
}

// Source-over of premultiplied `src` (scaled by strength / 256) onto the opaque picture where
// the source's alpha reaches `min_alpha`; the picture stays opaque.
void compose(std::span<std::uint32_t> picture, std::span<const std::uint32_t> src, std::uint32_t min_alpha,
             std::uint32_t strength) {
  for (std::size_t i = 0; i < src.size(); ++i) {
    const std::uint32_t alpha = byte_of(src[i], 24);
    // The threshold is tested on the source's own alpha, before the strength scales it down.
    if (alpha < min_alpha) continue;
    const std::uint32_t a = strength == 256 ? alpha : (alpha * strength) >> 8;
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const std::uint32_t s = strength == 256 ? byte_of(src[i], shift) : (byte_of(src[i], shift) * strength) >> 8;
      const std::uint32_t p = (byte_of(picture[i], shift) * (255 - a) + 127) / 255;
      // Both parts are rounded on their own, so the sum is capped to keep a carry out of the next
      // channel. White at strength 230 over a channel of 100: 229 + (100 × 26 + 127) / 255 = 229 +
      // 10 = 239.
      out |= std::min<std::uint32_t>(255, s + p) << shift;
    }
    picture[i] = out;
  }
}

}  // namespace

float picture_hash(std::uint64_t k, std::uint64_t salt) { return hash01(salt, static_cast<std::int64_t>(k)); }

void push_rounded_rect(DrawList& list, float l, float t, float r, float b, float radius, Color colour) {
  // The pieces overlap, so a translucent colour would show darker or denser where they cross.
  const Color c = with_alpha(colour, 1);
  // The outer max turns the negative half-size of an inverted box into radius 0.
  const float rad = std::max(0.0f, std::min({radius, (r - l) / 2, (b - t) / 2}));
  // When the radius is half the width, as in a pill, this bar has no width left and is skipped;
  // the next one does the same for the height.
  if (l + rad < r - rad && t < b) push_fill_rect(list, l + rad, t, r - rad, b, c);
  if (l < r && t + rad < b - rad) push_fill_rect(list, l, t + rad, r, b - rad, c);
  if (rad > MIN_DRAWN_SIZE) {
    push_ellipse(list, l + rad, t + rad, rad, rad, c);
    push_ellipse(list, r - rad, t + rad, rad, rad, c);
    push_ellipse(list, l + rad, b - rad, rad, rad, c);
    push_ellipse(list, r - rad, b - rad, rad, rad, c);
  }
}

std::int32_t header_sky_rows(std::int32_t height, float scale) {
  return std::min(height, static_cast<std::int32_t>(std::lround(SKY_DIP * scale)));
}

// At n = 1 and a width of 560 the clear column runs from 230 to 330, just around the tile's 234 to
// 326.
void push_header_flakes(DrawList& list, std::int32_t width, std::int32_t sky_rows, float n) {
  const float w = static_cast<float>(width);
  const float clear_from = w / 2 - 50 * n;
  const float clear_to = w / 2 + 50 * n;
  for (const FlakeLayer& layer : FLAKE_LAYERS) {
    for (int i = 0; i < layer.count; ++i) {
      const auto k = static_cast<std::uint64_t>(i);
      // Even keys give x and odd keys y, so one salt serves both without repeating a number. The
      // values hang on the index alone, so skipping a flake below does not move the others.
      const float x = picture_hash(2 * k, layer.position_salt) * w;
      const float y = picture_hash(2 * k + 1, layer.position_salt) * static_cast<float>(sky_rows) * 0.8f;
      const float radius = (layer.radius_scale * picture_hash(k, layer.radius_salt) + layer.radius_offset) * n;
      if (x > clear_from && x < clear_to) continue;
      emit_sprite(list, layer.kind, x, y, radius, 0, with_alpha(WHITE, layer.alpha));
    }
  }
}

// The row is centred as a whole: width 560, scale 1 and 5 steps take 12 × 4 + 6 × 5 = 78, so the
// first centre is (560 − 78) / 2 + 3 = 244 and the last 316. Zero steps give an empty list.
std::vector<Vec2> wizard_dot_centres(std::int32_t width, float scale, std::int32_t text_height, std::size_t steps) {
  const float s = scale;
  const float r = DOT_RADIUS * s;
  const float n = static_cast<float>(steps);
  const float first = (static_cast<float>(width) - (DOT_GAP * s * (n - 1) + DOT_WIDTH * s * n)) / 2 + r;
  const float y = (static_cast<float>(text_height) + DOTS_BELOW) * s + r;
  std::vector<Vec2> out;
  for (std::size_t j = 0; j < steps; ++j) out.push_back({static_cast<float>(j) * DOT_PITCH * s + first, y});
  return out;
}

std::vector<std::uint32_t> render_header_picture(const HeaderInput& in) {
  const std::int32_t w = std::max(in.width, 1);
  const std::int32_t h = std::max(in.height, 1);
  const float s = in.scale;
  // This colour is what shows below the sky and wherever the near hills are cut out of it.
  std::vector<std::uint32_t> picture(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), opaque_word(in.window));

  if (!in.high_contrast) {
    const std::int32_t K = header_sky_rows(h, s);
    DrawList scene = empty_list();
    // At least 1, so a sky of a single row does not divide by zero.
    const float last_row = static_cast<float>(std::max(K - 1, 1));
    for (std::int32_t i = 0; i < K; ++i) {
      const float t = static_cast<float>(i) / last_row;
      // Runs from (95, 174, 245) in the top row to (191, 225, 255) in the last.
      const Color sky{1, channel(95 + 96 * t), channel(174 + 51 * t), channel(245 + 10 * t)};
      push_fill_rect(scene, 0, static_cast<float>(i), static_cast<float>(w), static_cast<float>(i + 1), sky);
    }
    // The flakes follow the width, which grows with the DPI, so that they and their clear
    // column scale as the tile does.
    const float n = static_cast<float>(w) / 560.0f;
    const float fw = static_cast<float>(w), fk = static_cast<float>(K);
    push_header_flakes(scene, w, K, n);
    // The centres lie below the last sky row, so just the tops of the ellipses rise into view.
    emit_ellipse(scene, 0.28f * fw, 1.35f * fk, 0.62f * fw, 0.62f * fk, WIZARD_HILLS);
    emit_ellipse(scene, 0.85f * fw, 1.45f * fk, 0.55f * fw, 0.62f * fk, WIZARD_HILLS);
    std::vector<std::uint32_t> a = rasterised(scene, w, K);

    // A mask: cut_out reads its alpha alone, so the white is never seen and the near hills take
    // the window's colour whatever that is. The strip along the bottom makes the sky end in that
    // colour over the full width.
    DrawList near = empty_list();
    emit_ellipse(near, 0.25f * fw, 1.32f * fk, 0.58f * fw, 0.58f * fk, WHITE);
    emit_ellipse(near, 0.8f * fw, 1.38f * fk, 0.5f * fw, 0.58f * fk, WHITE);
    emit_fill_rect(near, 0, 0.97f * fk, fw, fk, WHITE);
    const std::vector<std::uint32_t> b = rasterised(near, w, K);
    cut_out(a, b);
    // The sky has the picture's width and begins at its top, so its K rows are the picture's first
    // K × w words.
    compose(std::span(picture).first(a.size()), a, 1, 256);

    if (in.tile) {
      DrawList tile = empty_list();
      push_rounded_rect(tile, WIZARD_TILE_LEFT * s, WIZARD_TILE_TOP * s, WIZARD_TILE_RIGHT * s, WIZARD_TILE_BOTTOM * s,
                        WIZARD_TILE_RADIUS * s, WHITE);
      // Skipping alpha 1 loses nothing, as (1 × 230) >> 8 is 0.
      compose(picture, rasterised(tile, w, h), 2, TILE_STRENGTH);
    }
  }

  // Drawn in high contrast too, straight onto the picture, which is opaque by now. A `current`
  // beyond the list leaves all dots inactive.
  DrawList dots = empty_list();
  const float r = DOT_RADIUS * s;
  const std::vector<Vec2> centres = wizard_dot_centres(w, s, in.text_height, in.steps);
  const Color inactive = in.high_contrast ? in.gray_text : WIZARD_INACTIVE_DOT;
  for (std::size_t j = 0; j < centres.size(); ++j) {
    emit_ellipse(dots, centres[j].x, centres[j].y, r, r, j == in.current ? WIZARD_ACCENT : inactive);
  }
  RasterState state = new_raster_state();
  raster_cpu(state, dots, picture, w, h, 0, 0);
  return picture;
}

// Negative sizes count as 0, and a zero size gives an empty vector.
std::vector<std::uint32_t> button_pixels(std::int32_t width, std::int32_t height, float scale, Color window,
                                         bool filled, Color fill, bool focused, Color focus) {
  const std::int32_t w = std::max(width, 0);
  const std::int32_t h = std::max(height, 0);
  std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), opaque_word(window));
  const float s = scale;
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  DrawList list = empty_list();
  // The outline is two stacked boxes, the inner one in the window colour covering all but a 2 DIP
  // ring. The radii 9, 7 and 6 shrink by the insets 0, 2 and 3, which keeps the corners concentric
  // and leaves 1 DIP of window colour between ring and body.
  if (focused) {
    push_rounded_rect(list, 0, 0, fw, fh, 9 * s, focus);
    push_rounded_rect(list, 2 * s, 2 * s, fw - 2 * s, fh - 2 * s, 7 * s, window);
  }
  if (filled) push_rounded_rect(list, 3 * s, 3 * s, fw - 3 * s, fh - 3 * s, 6 * s, fill);
  RasterState state = new_raster_state();
  raster_cpu(state, list, px, w, h, 0, 0);
  return px;
}

Color wizard_glyph_colour(WizardStep step, bool high_contrast, const WizardSystemColours& sys) {
  if (high_contrast) return sys.window_text;
  return step == WizardStep::Done ? WIZARD_DONE_GREEN : WIZARD_ACCENT;
}

// The id is tested first, so the title stays in the window text in both modes.
Color wizard_text_colour(std::uint16_t id, bool high_contrast, const WizardSystemColours& sys) {
  if (id != WIZARD_BODY && id != WIZARD_NOTE) return sys.window_text;
  if (high_contrast) return sys.gray_text;
  return id == WIZARD_BODY ? WIZARD_BODY_TEXT : WIZARD_NOTE_TEXT;
}

// High contrast ignores the pressed and disabled states. Otherwise disabled wins over pressed for
// the body, while the label of an unfilled button does not turn grey. The fill is returned for an
// unfilled button as well, and button_pixels then leaves it undrawn.
WizardButtonColours wizard_button_colours(bool filled, bool selected, bool disabled, bool high_contrast,
                                          const WizardSystemColours& sys) {
  if (high_contrast) return {sys.highlight, filled ? sys.highlight_text : sys.hot_light};
  Color fill = selected ? WIZARD_ACCENT_PRESSED : WIZARD_ACCENT;
  if (disabled) fill = WIZARD_DISABLED;
  return {fill, filled ? WHITE : (selected ? WIZARD_ACCENT_PRESSED : WIZARD_ACCENT)};
}

}  // namespace korvel
