// The graphics-card back end's drawing logic, apart from Direct2D itself: the walk of one
// frame's DrawList into sprite-batch instances and Direct2D drawing calls, the error texts of
// failed graphics calls and the swap chain's size. gpu_win.h holds the renderer that sends
// the walk to Direct2D; tests send it to a recording fake.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry.h"
#include "draw/draw.h"

namespace korvel {

// The four staged parts of a sprite instance, laid out as D2D1_RECT_F, D2D1_RECT_U,
// D2D1_COLOR_F and D2D1_MATRIX_3X2_F (gpu_win.cpp checks that), so the lists go to
// ID2D1SpriteBatch::AddSprites as they stand.
struct GpuRectF {
  float left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const GpuRectF&, const GpuRectF&) = default;
};
struct GpuRectU {
  std::uint32_t left = 0, top = 0, right = 0, bottom = 0;  // atlas pixels, right and bottom exclusive
  friend bool operator==(const GpuRectU&, const GpuRectU&) = default;
};
struct GpuColor {
  float r = 0, g = 0, b = 0, a = 0;  // premultiplied for sprite tints, straight for the brush
  friend bool operator==(const GpuColor&, const GpuColor&) = default;
};
struct GpuMatrix {
  float m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;  // row vector times matrix, then (dx, dy)
  friend bool operator==(const GpuMatrix&, const GpuMatrix&) = default;
};

// Strides that AddSprites is told: one list item each.
inline constexpr std::uint32_t SPRITE_DST_STRIDE = 16;
inline constexpr std::uint32_t SPRITE_SRC_STRIDE = 16;
inline constexpr std::uint32_t SPRITE_COLOR_STRIDE = 16;
inline constexpr std::uint32_t SPRITE_TRANSFORM_STRIDE = 24;

// Room of each staging list at creation; a heavy frame grows them and they keep the room.
inline constexpr std::size_t SPRITE_STAGING_ROOM = 16384;

// Sprite instances waiting for the next sprite-batch draw. The four lists always have the same
// length; an instance is the four items at one index.
struct SpriteStaging {
  std::vector<GpuRectF> dst;             // where each instance goes, before its transform
  std::vector<GpuRectU> src;             // the atlas pixels it shows
  std::vector<GpuColor> colors;          // its premultiplied tint
  std::vector<GpuMatrix> transforms;     // its rotation and place
};

// The four empty lists with room for SPRITE_STAGING_ROOM instances each.
SpriteStaging new_sprite_staging();

// Appends one instance.
void push_sprite(SpriteStaging& staged, const GpuRectF& dst, const GpuRectU& src, const GpuColor& color,
                 const GpuMatrix& transform);

// Empties the four lists, keeping their room.
void clear_sprite_staging(SpriteStaging& staged);

// Success, or the text of the first thing that failed.
using GpuError = std::optional<std::string>;

// The Direct2D side of one frame. The walk stages sprites itself and hands them over only in
// draw_sprites, so the hot part of a frame makes no virtual call.
class GpuSink {
 public:
  // BeginDraw, the transform that moves the virtual screen's corner (left, top) to the
  // target's origin, and a clear to transparent black.
  virtual void begin_draw(float left, float top) = 0;
  // Draws every staged instance, in order, in one sprite-batch draw. Never given an empty list.
  virtual GpuError draw_sprites(const SpriteStaging& staged) = 0;
  // A filled convex polygon in the brush colour; one the geometry cannot be made of draws nothing.
  virtual void fill_polygon(std::span<const Vec2> points, const GpuColor& brush) = 0;
  // Removes what earlier commands drew inside each ErasePolygon of the run, at once; false
  // when any of it could not be erased.
  virtual bool erase_polygons(const DrawList& list, std::span<const DrawCmd> run) = 0;
  virtual void draw_line(Vec2 from, Vec2 to, float width, const GpuColor& brush) = 0;
  virtual void fill_ellipse(Vec2 centre, float radius_x, float radius_y, const GpuColor& brush) = 0;
  virtual void fill_rect(const GpuRectF& rect, const GpuColor& brush) = 0;
  virtual GpuError end_draw() = 0;
  virtual GpuError present(std::uint32_t sync_interval) = 0;

 protected:
  ~GpuSink() = default;
};

// One frame: BeginDraw, every command of the list in order (sprites, columns and spans staged
// and drawn by as few sprite-batch draws as the order allows), EndDraw, and, when nothing
// failed, Present with sync interval 2 while saving power, else 1. The result is the first
// error. The staging lists are empty afterwards. A failed erase is logged once while
// erase_failure_logged, the run's, is false, which it sets.
GpuError walk_draw_list(GpuSink& sink, SpriteStaging& staged, bool& erase_failure_logged, const DrawList& list,
                        float left, float top, bool power_saving);

// The points of a Polygon or ErasePolygon command, cut to those the list holds.
std::span<const Vec2> command_points(const DrawList& list, const DrawCmd& cmd);

// The sprite-batch instance of a Sprite command (kind below SPRITE_KINDS): its atlas cell of
// the size class for the radius, scaled so that the shape's radius is the command's, turned by
// the angle and placed at the command's centre, tinted by the premultiplied colour.
struct SpriteInstance {
  GpuRectF dst;
  GpuRectU src;
  GpuColor color;
  GpuMatrix transform;
};
SpriteInstance sprite_instance(const DrawCmd& sprite);

// Sprite tint: premultiplied (red/255 * a, green/255 * a, blue/255 * a, a), a the clamped alpha.
GpuColor premultiplied_tint(Color c);
// Brush colour: straight (red/255, green/255, blue/255, a), a the clamped alpha.
GpuColor brush_color(Color c);

// "{step} failed: HRESULT 0x{hr} {message}" with the HRESULT as eight lower-case hex digits.
std::string com_error_format(std::string_view step, std::uint32_t hresult, std::string_view message);

// "Present failed: HRESULT 0x{hr}": a failed present carries no message.
std::string present_error_text(std::uint32_t hresult);

// The largest texture Direct3D 11 promises each way, so the largest virtual screen we draw.
inline constexpr std::uint32_t GPU_TEXTURE_LIMIT = 16384;

// The swap chain's size for a virtual screen.
struct SwapChainSize {
  std::uint32_t width = 1;   // the virtual screen's width, at least 1
  std::uint32_t height = 1;  // its height, at least 1
  GpuError error;            // "virtual screen {w}x{h} exceeds the 16384 px texture limit"
};
SwapChainSize swap_chain_size(const Rect& virtual_screen);

}  // namespace korvel
