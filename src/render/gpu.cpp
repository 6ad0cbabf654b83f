/*
 * Turns a draw list into calls on a GpuSink. Sprites, columns and spans become textured rectangles
 * collected in a SpriteStaging, while a shape command first flushes that batch, so batching never
 * changes the drawing order. The staging arrays run in parallel and are emptied after each flush
 * and again at the end of the walk. The first error stops the walk and prevents presenting, but
 * the drawing begun on the sink is still ended.
 */
#include "render/gpu.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/log.h"
#include "render/sprite_atlas.h"

namespace korvel {
namespace {

// A column is stretched from the middle two columns of its ramp strip, rows 1 to 65, so that
// linear filtering never reaches a neighbour.
constexpr std::uint32_t RAMP_TOP = 1;
constexpr std::uint32_t RAMP_BOTTOM = 1 + RAMP_STEPS;

constexpr GpuMatrix IDENTITY{};

// Callers test `ramp` against RAMPS first, since a larger value would give a rectangle beyond the
// last strip.
GpuRectU ramp_source(std::uint8_t ramp) {
  const auto left = static_cast<std::uint32_t>(ATLAS_RAMP_LEFT + 1 + ATLAS_RAMP_STRIDE * ramp);
  return {left, RAMP_TOP, left + 2, RAMP_BOTTOM};
}

// Equal channels scale the ramp's premultiplied colours evenly, so the strip fades without
// changing hue.
GpuColor grey_tint(float a) { return {a, a, a, a}; }

GpuError flush(GpuSink& sink, SpriteStaging& staged) {
  if (staged.dst.empty()) return std::nullopt;
  GpuError error = sink.draw_sprites(staged);
  // Emptied after a failed draw too, so no sprite is submitted twice.
  clear_sprite_staging(staged);
  return error;
}

void stage_spans(SpriteStaging& staged, const DrawList& list, const DrawCmd& cmd) {
  // The range is cut to what the list holds: with 10 spans, first 8 and count 5 give 2 spans, and
  // first 12 gives none.
  const std::size_t first = std::min<std::size_t>(cmd.first, list.spans.size());
  const std::size_t count = std::min<std::size_t>(cmd.count, list.spans.size() - first);
  const GpuRectU src = ramp_source(cmd.sub);
  for (std::size_t i = 0; i < count; ++i) {
    const Span& span = list.spans[first + i];
    // Written as negated comparisons so that a NaN edge or alpha is skipped as well. A skipped
    // span still takes up its pixel column, because x comes from `i`.
    if (!(span.top < span.bottom) || !(span.alpha > MIN_DRAWN_ALPHA)) continue;
    const float x = cmd.v[0] + static_cast<float>(i);
    push_sprite(staged, {x, span.top, x + 1, span.bottom}, src, grey_tint(std::min(span.alpha, 1.0f)), IDENTITY);
  }
}

}  // namespace

SpriteStaging new_sprite_staging() {
  SpriteStaging staged;
  staged.dst.reserve(SPRITE_STAGING_ROOM);
  staged.src.reserve(SPRITE_STAGING_ROOM);
  staged.colors.reserve(SPRITE_STAGING_ROOM);
  staged.transforms.reserve(SPRITE_STAGING_ROOM);
  return staged;
}

// The arrays grow together, so one index describes one sprite in all of them.
void push_sprite(SpriteStaging& staged, const GpuRectF& dst, const GpuRectU& src, const GpuColor& color,
                 const GpuMatrix& transform) {
  staged.dst.push_back(dst);
  staged.src.push_back(src);
  staged.colors.push_back(color);
  staged.transforms.push_back(transform);
}

void clear_sprite_staging(SpriteStaging& staged) {
  staged.dst.clear();
  staged.src.clear();
  staged.colors.clear();
  staged.transforms.clear();
}

GpuColor premultiplied_tint(Color c) {
  const float a = clamp_alpha(c.a);
  return {c.r / 255.0f * a, c.g / 255.0f * a, c.b / 255.0f * a, a};
}

GpuColor brush_color(Color c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, clamp_alpha(c.a)}; }

SpriteInstance sprite_instance(const DrawCmd& sprite) {
  const float x = sprite.v[0];
  const float y = sprite.v[1];
  const float radius = sprite.v[2];
  const float angle = sprite.v[3];
  const AtlasCell cell = atlas_cell(sprite.sub, atlas_size_class(radius));
  const auto side = static_cast<std::uint32_t>(cell.side);
  const auto left = static_cast<std::uint32_t>(cell.x);
  const auto top = static_cast<std::uint32_t>(cell.y);
  // The shape's radius in the cell is half the side less one texel; the whole cell covers
  // correspondingly more than the drawn radius.
  const float half = static_cast<float>(side) / 2;
  // With a 64-texel cell, `half` is 32, and a radius of 31 gives q = 31 * 32 / 31 = 32, one pixel
  // per texel.
  const float q = radius * half / (half - 1);
  const float cos_a = std::cos(angle);
  const float sin_a = std::sin(angle);
  // The rectangle is centred on the origin, so the matrix turns the sprite about its own centre
  // and then moves it to x, y. With y pointing down a positive angle is clockwise: at a quarter
  // turn the point (q, 0) lands at (0, q), below the centre.
  return {{-q, -q, q, q},
          {left, top, left + side, top + side},
          premultiplied_tint(sprite.color),
          {cos_a, sin_a, -sin_a, cos_a, x, y}};
}

std::span<const Vec2> command_points(const DrawList& list, const DrawCmd& cmd) {
  const std::size_t first = std::min<std::size_t>(cmd.first, list.points.size());
  const std::size_t count = std::min<std::size_t>(cmd.count, list.points.size() - first);
  return std::span<const Vec2>(list.points).subspan(first, count);
}

GpuError walk_draw_list(GpuSink& sink, SpriteStaging& staged, bool& erase_failure_logged, const DrawList& list,
                        float left, float top, bool power_saving) {
  sink.begin_draw(left, top);
  GpuError error;
  const std::span<const DrawCmd> cmds(list.cmds);
  for (std::size_t i = 0; i < cmds.size() && !error; ++i) {
    const DrawCmd& cmd = cmds[i];
    switch (cmd.tag) {
      case DrawTag::Sprite:
        // A kind the atlas has no cell for would sample outside it.
        if (cmd.sub < SPRITE_KINDS) {
          const SpriteInstance s = sprite_instance(cmd);
          push_sprite(staged, s.dst, s.src, s.color, s.transform);
        }
        // `continue` skips the flush below, so neighbouring sprites share a batch: sprite, column,
        // line, sprite becomes a batch of two, the line, then a batch of one.
        continue;
      case DrawTag::Column:
        if (cmd.sub < RAMPS) {
          // Reorders x, width, top, bottom into left, top, right, bottom: 10, 3, 5, 9 becomes 10,
          // 5, 13, 9.
          push_sprite(staged, {cmd.v[0], cmd.v[2], cmd.v[0] + cmd.v[1], cmd.v[3]}, ramp_source(cmd.sub),
                      grey_tint(clamp_alpha(cmd.v[4])), IDENTITY);
        }
        continue;
      case DrawTag::Spans:
        if (cmd.sub < RAMPS) stage_spans(staged, list, cmd);
        continue;
      default:
        break;
    }
    // Anything else is drawn over the sprites staged before it.
    error = flush(sink, staged);
    if (error) break;
    switch (cmd.tag) {
      case DrawTag::Polygon:
        sink.fill_polygon(command_points(list, cmd), brush_color(cmd.color));
        break;
      case DrawTag::ErasePolygon: {
        // A run of erase commands goes to the sink in one call. For erases at 4, 5 and 6, `end` is
        // 7 and `i` is set to 6, so the loop's increment moves on to 7.
        std::size_t end = i + 1;
        while (end < cmds.size() && cmds[end].tag == DrawTag::ErasePolygon) ++end;
        // A failed erase does not stop the frame. The exchange is reached only on failure, and the
        // caller's flag keeps later ones out of the log.
        if (!sink.erase_polygons(list, cmds.subspan(i, end - i)) && !std::exchange(erase_failure_logged, true)) {
          log_line("gpu: erase failed, windows over a tree may show it (logged once)");
        }
        i = end - 1;
        break;
      }
      case DrawTag::Line:
        sink.draw_line({cmd.v[0], cmd.v[1]}, {cmd.v[2], cmd.v[3]}, cmd.v[4], brush_color(cmd.color));
        break;
      case DrawTag::Ellipse:
        sink.fill_ellipse({cmd.v[0], cmd.v[1]}, cmd.v[2], cmd.v[3], brush_color(cmd.color));
        break;
      case DrawTag::FillRect:
        sink.fill_rect({cmd.v[0], cmd.v[1], cmd.v[2], cmd.v[3]}, brush_color(cmd.color));
        break;
      default:
        break;
    }
  }
  if (!error) error = flush(sink, staged);
  // After an error the last flush is skipped, so leftovers are dropped here instead of reaching
  // the next frame.
  clear_sprite_staging(staged);
  // EndDraw runs whatever happened before it, but the first error is the one reported.
  GpuError end_error = sink.end_draw();
  if (!error) error = std::move(end_error);
  if (!error) error = sink.present(power_saving ? 2 : 1);
  return error;
}

std::string com_error_format(std::string_view step, std::uint32_t hresult, std::string_view message) {
  return fmt::format("{} failed: HRESULT 0x{:08x} {}", step, hresult, message);
}

std::string present_error_text(std::uint32_t hresult) { return fmt::format("Present failed: HRESULT 0x{:08x}", hresult); }

SwapChainSize swap_chain_size(const Rect& virtual_screen) {
  const auto side = [](std::int32_t from, std::int32_t to) {
    // Widened before subtracting, as the difference of two 32-bit edges can overflow. An empty or
    // inverted rectangle gives a side of 1.
    const std::int64_t n = static_cast<std::int64_t>(to) - from;
    return static_cast<std::uint32_t>(std::max<std::int64_t>(n, 1));
  };
  SwapChainSize size{side(virtual_screen.l, virtual_screen.r), side(virtual_screen.t, virtual_screen.b), {}};
  // A side exactly at the limit passes. Beyond it the size is still filled in, so callers have to
  // look at `error`.
  if (size.width > GPU_TEXTURE_LIMIT || size.height > GPU_TEXTURE_LIMIT) {
    size.error = fmt::format("virtual screen {}x{} exceeds the 16384 px texture limit", size.width, size.height);
  }
  return size;
}

}  // namespace korvel
