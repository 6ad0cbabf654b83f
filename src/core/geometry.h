// The screen records the shell hands to the simulation, the trees and the drawing, and the one
// float-to-integer rule they all use.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

namespace korvel {

// Physical pixels of the virtual screen; left and top inclusive, right and bottom exclusive.
struct Rect {
  std::int32_t l = 0;
  std::int32_t t = 0;
  std::int32_t r = 0;
  std::int32_t b = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// True when the rectangle holds no pixel.
constexpr bool is_empty(const Rect& r) { return r.r <= r.l || r.b <= r.t; }

// The smallest rectangle that holds both.
constexpr Rect unite(const Rect& a, const Rect& b) {
  return {a.l < b.l ? a.l : b.l, a.t < b.t ? a.t : b.t, a.r > b.r ? a.r : b.r, a.b > b.b ? a.b : b.b};
}

// The part both hold; empty when they do not meet.
constexpr Rect intersect(const Rect& a, const Rect& b) {
  return {a.l > b.l ? a.l : b.l, a.t > b.t ? a.t : b.t, a.r < b.r ? a.r : b.r, a.b < b.b ? a.b : b.b};
}

// The outer rectangle holds every pixel of the inner one.
constexpr bool contains(const Rect& outer, const Rect& inner) {
  return outer.l <= inner.l && outer.t <= inner.t && outer.r >= inner.r && outer.b >= inner.b;
}

// The point lies in the rectangle: left and top inclusive, right and bottom exclusive, the
// integer edges compared as floats.
constexpr bool point_in_rect(const Rect& r, float x, float y) {
  return static_cast<float>(r.l) <= x && x < static_cast<float>(r.r) && static_cast<float>(r.t) <= y &&
         y < static_cast<float>(r.b);
}

// The point lies in one of the rectangles, tested in list order.
inline bool point_in_any(const std::vector<Rect>& rects, float x, float y) {
  for (const Rect& r : rects) {
    if (point_in_rect(r, x, y)) return true;
  }
  return false;
}

// A point or a direction in physical pixels, y growing downward.
struct Vec2 {
  float x = 0;
  float y = 0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
constexpr Vec2 operator*(float k, Vec2 a) { return {k * a.x, k * a.y}; }

// A monitor's full rectangle and its work area (the screen less the taskbar).
struct Monitor {
  Rect rect;
  Rect work;
  friend bool operator==(const Monitor&, const Monitor&) = default;
};

// One top-level window of the desktop scan, in z-order, front first.
struct DesktopWindow {
  std::uint64_t hwnd = 0;  // window handle
  Rect frame;              // extended frame bounds, or the plain window rectangle
  std::uint8_t top = 0;    // 1: snow may lie on the window's top edge
  friend bool operator==(const DesktopWindow&, const DesktopWindow&) = default;
};

// Float to integer as the whole program does it: toward zero, saturated to the range, NaN as 0.
template <class Int>
constexpr Int to_int(double v) {
  static_assert(std::is_integral_v<Int>);
  if (!(v == v)) return 0;
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
  if (v <= lo) return std::numeric_limits<Int>::min();
  if (v >= hi) return std::numeric_limits<Int>::max();
  return static_cast<Int>(v);
}

}  // namespace korvel
