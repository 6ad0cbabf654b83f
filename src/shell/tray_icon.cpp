/*
 * Draws a snowflake as line commands and rasterises them into pixels. snowflake_commands runs arm
 * over six directions in two passes, and snowflake_pixels feeds that list to the CPU rasteriser;
 * the tray functions are the same calls at the fixed icon size. unpremultiply is a separate step,
 * left to callers that need straight alpha.
 */
#include "shell/tray_icon.h"

#include <cmath>

#include "core/pi.h"
#include "render/raster.h"

namespace korvel {
namespace {

constexpr float CENTRE = 16.0f;
constexpr float ARM = 14.72f;  // arm length R in pixels
constexpr Color OUTLINE = rgba(30, 60, 110, 1.0f);
constexpr Color FILL = rgba(150, 210, 255, 1.0f);
constexpr float OUTLINE_WIDTH = 3.4f;
constexpr float FILL_WIDTH = 2.0f;

Vec2 along(Vec2 from, float length, float angle) {
  return {from.x + length * std::cos(angle), from.y + length * std::sin(angle)};
}

void line(DrawList& list, Vec2 a, Vec2 b, float width, Color c) { push_line(list, a.x, a.y, b.x, b.y, width, c); }

void arm(DrawList& list, float scale, float a, float width, Color c) {
  constexpr float quarter = PI / 4.0f;
  const float r = ARM * scale;
  const Vec2 centre{CENTRE * scale, CENTRE * scale};
  line(list, centre, along(centre, r, a), width, c);
  // Side branches leave the arm at 45 degrees to either side. At size 32 the inner pair starts
  // about 8.1 px from the centre and is about 4.1 px long.
  const Vec2 p1 = along(centre, 0.55f * r, a);
  line(list, p1, along(p1, 0.28f * r, a - quarter), width, c);
  line(list, p1, along(p1, 0.28f * r, a + quarter), width, c);
  const Vec2 p2 = along(centre, 0.8f * r, a);
  line(list, p2, along(p2, 0.18f * r, a - quarter), width, c);
  line(list, p2, along(p2, 0.18f * r, a + quarter), width, c);
}

}  // namespace

void snowflake_commands(DrawList& list, std::int32_t size) {
  const float scale = static_cast<float>(size) / static_cast<float>(TRAY_ICON_SIZE);
  // The outline pass must finish for all arms before the fill starts; drawn arm by arm, a later
  // outline would cover the light colour of earlier arms near the centre.
  for (const auto& [width, colour] : {std::pair{OUTLINE_WIDTH, OUTLINE}, std::pair{FILL_WIDTH, FILL}}) {
    // The first arm points straight up; y grows downwards.
    for (int i = 0; i < 6; ++i) arm(list, scale, static_cast<float>(i) * PI / 3.0f - PI / 2.0f, width * scale, colour);
  }
}

std::vector<std::uint32_t> snowflake_pixels(std::int32_t size) {
  DrawList list = new_draw_list();
  snowflake_commands(list, size);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0u);
  RasterState state = new_raster_state();
  raster_cpu(state, list, pixels, size, size, 0, 0);
  drop_draw_list(list);
  return pixels;
}

void tray_icon_commands(DrawList& list) { snowflake_commands(list, TRAY_ICON_SIZE); }

std::vector<std::uint32_t> tray_icon_pixels() { return snowflake_pixels(TRAY_ICON_SIZE); }

std::uint32_t unpremultiply(std::uint32_t word) {
  const std::uint32_t a = word >> 24;
  if (a == 0) return 0;
  if (a == 255) return word;
  auto channel = [a](std::uint32_t c) {
    // Adding half of the alpha rounds to the nearest value: c 100 at alpha 128 gives 25564 / 128 =
    // 199. A channel larger than its alpha would exceed 255 and spill into its neighbour, hence
    // the clamp.
    const std::uint32_t v = (c * 255 + a / 2) / a;
    return v > 255 ? 255u : v;
  };
  return (a << 24) | (channel((word >> 16) & 0xFF) << 16) | (channel((word >> 8) & 0xFF) << 8) |
         channel(word & 0xFF);
}

}  // namespace korvel
