/*
 * Detects window drags by comparing each scan's rectangles with those kept in DragState, and holds
 * the result briefly so that short pauses do not end it.
 */
#include "shell/window_drag.h"

#include <cmath>

namespace korvel {
namespace {

constexpr auto DRAG_HOLD = std::chrono::milliseconds(700);

std::int32_t floor_px(float v) { return to_int<std::int32_t>(std::floor(v)); }

}  // namespace

bool detect_drag(DragState& s, std::span<const DesktopWindow> scan, bool left_button, float scale,
                 Clock::time_point frame_start) {
  std::optional<Rect> moved;
  std::map<std::uint64_t, Rect> next;
  for (const DesktopWindow& w : scan) {
    next.emplace(w.hwnd, w.frame);
    const auto old = s.window_rects.find(w.hwnd);
    // A window seen for the first time has no earlier rectangle and does not count as moved.
    if (old == s.window_rects.end() || old->second == w.frame) continue;
    const Rect both = unite(old->second, w.frame);
    moved = moved ? unite(*moved, both) : both;
  }
  s.window_rects = std::move(next);
  if (left_button && moved) {
    // At scale 1.5 the margins are 60 px at the sides, 330 above and 90 below.
    Rect grown{moved->l - floor_px(40 * scale), moved->t - floor_px(220 * scale), moved->r + floor_px(40 * scale),
               moved->b + floor_px(60 * scale)};
    if (s.drag_rect && s.hold_until > frame_start) grown = unite(grown, *s.drag_rect);
    s.drag_rect = grown;
    s.hold_until = frame_start + DRAG_HOLD;
  }
  if (s.drag_rect && s.hold_until > frame_start) return true;
  s.drag_rect.reset();
  return false;
}

}  // namespace korvel
