/*
 * Computes the atlas from formulas, with no image loaded. build_sprite_atlas clears the image,
 * draws each kind at each size, and then the ramps. For a cell, draw_cell turns pixel centres into
 * coordinates where the shape has radius 1, shape_alpha gives the opacity there, and white_texel
 * packs it. sprite_atlas does this once per process and hands out the same image afterwards.
 */
#include "render/sprite_atlas.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/geometry.h"
#include "core/pi.h"
#include "draw/draw.h"

namespace korvel {

namespace {

// Expects c in 0..1, so callers clamp first.
float smoothstep(float c) { return c * c * (3 - 2 * c); }

// A one-texel soft edge at distance w of a quantity q, both in normalised units.
float soft_edge(float w, float q, float h) { return clamp01((w - q) * h + 0.5f); }

std::uint32_t round_byte(float v) {
  return std::min<std::uint32_t>(255, to_int<std::uint32_t>(v + 0.5f));
}

// Premultiplied white of opacity alpha.
std::uint32_t white_texel(float alpha) {
  const std::uint32_t a8 = round_byte(alpha * 255);
  return a8 << 24 | a8 << 16 | a8 << 8 | a8;
}

float crystal(float x, float y, float d, float h) {
  if (d > 1.05f) return 0;
  constexpr float sixth = PI / 3;
  const float theta = std::atan2(y, x);
  // Folds the angle onto the nearest of six arms, so one arm's formula draws them all: 70 degrees
  // rounds to arm 1 and leaves 10.
  const float phi = theta - std::round(theta / sixth) * sixth;
  const float a = d * std::cos(phi);
  const float b = d * std::sin(phi);
  // Half-width of an arm, at least 0.55 texel so that small cells keep it: 0.275 at h = 2, but
  // 0.07 at h = 47.
  const float m = std::max(0.55f / h, 0.07f);
  const float arm = soft_edge(m, std::fabs(b), h) * (1 - smoothstep(clamp01((a - 0.7f) / 0.3f)));
  // The side branches leave the arm at 0.48 towards (0.62, +-0.24248): length 0.28 at 60 degrees.
  const float tp = clamp01(((a - 0.48f) * 0.14f + b * 0.24248f) / 0.07839655f);
  // Distance to the nearest point of the branch; the divisor above is its squared length, and the
  // clamp stops at its ends.
  const float dp = std::hypot(0.48f + 0.14f * tp - a, 0.24248f * tp - b);
  const float tm = clamp01(((a - 0.48f) * 0.14f - b * 0.24248f) / 0.07839655f);
  const float dm = std::hypot(0.48f + 0.14f * tm - a, -0.24248f * tm - b);
  const float branch = soft_edge(0.85f * m, std::min(dp, dm), h);
  const float centre = soft_edge(0.17f, d, h);
  return std::max({arm, branch, centre});
}

// One bar of the sparkle along the u axis; v is the distance across it.
float sparkle_bar(float u, float v, float h) {
  const float au = std::fabs(u);
  if (!(au < 1)) return 0;
  const float half = 0.13f * (1 - au) * (1 - au) + 0.35f / h;
  return soft_edge(half, std::fabs(v), h) * (1 - 0.4f * au);
}

float sparkle(float x, float y, float d, float h) {
  const float glow = 0.75f * (1 - smoothstep(std::min(d / 0.42f, 1.0f)));
  return std::max({glow, sparkle_bar(x, y, h), sparkle_bar(y, x, h)});
}

float shape_alpha(SpriteKind kind, float x, float y, float h) {
  const float d = std::sqrt(x * x + y * y);
  switch (kind) {
    case SpriteKind::Dot:
      return soft_edge(1, d, h);
    case SpriteKind::SoftDisc:
      return 1 - smoothstep(clamp01((d - 0.3f) / 0.7f));
    case SpriteKind::Glow: {
      // Past the rim 1 - d * d is negative, and the even power below would make it positive again,
      // so it stops at 0.
      const float e = std::max(1 - d * d, 0.0f);
      const float e3 = e * e * e;
      const float e8 = e3 * e3 * e * e;
      return 0.3f * e8 + 0.7f * e3;
    }
    case SpriteKind::Crystal:
      return crystal(x, y, d, h);
    case SpriteKind::Sparkle:
      return sparkle(x, y, d, h);
  }
  return 0;
}

void draw_cell(SpriteAtlas& atlas, SpriteKind kind, AtlasCell cell) {
  const float j = static_cast<float>(cell.side) / 2;
  // One texel less than half the side leaves room for the soft edge: with side 24, h is 11 and the
  // outer column's centre lies at -11.5 / 11, where a dot has just faded to 0.
  const float h = j - 1;
  for (int row = 0; row < cell.side; ++row) {
    const float y = (static_cast<float>(row) + 0.5f - j) / h;
    for (int col = 0; col < cell.side; ++col) {
      const float x = (static_cast<float>(col) + 0.5f - j) / h;
      atlas.pixels[static_cast<std::size_t>(cell.y + row) * ATLAS_WIDTH + cell.x + col] =
          white_texel(shape_alpha(kind, x, y, h));
    }
  }
}

std::uint32_t ramp_texel(int ramp, int step) {
  const float t = (static_cast<float>(step) + 0.5f) / RAMP_STEPS;
  switch (static_cast<Ramp>(ramp)) {
    case Ramp::Body: {
      const float s = t * t * (1.6f - 0.6f * t);
      return 0xFF000000u | round_byte(240 - 34 * s) << 16 | round_byte(245 - 29 * s) << 8 | round_byte(252 - 16 * s);
    }
    case Ramp::Lit:
      return white_texel((1 - 0.4f * t) * (1 - t));
    case Ramp::Rim:
      return 0xFF000000u | 140u << 16 | 155u << 8 | 182u;
    case Ramp::Shadow: {
      const float f = (1 - t) * (1 - t);
      // Colour is scaled by the same f as alpha to stay premultiplied: t = 0.5 gives f = 0.25 and
      // alpha 64.
      return round_byte(255 * f) << 24 | round_byte(42 * f) << 16 | round_byte(62 * f) << 8 | round_byte(110 * f);
    }
  }
  return 0;
}

}  // namespace

AtlasCell atlas_cell(int kind, int size_class) {
  return {ATLAS_CELL_LEFT[static_cast<std::size_t>(size_class)], 1 + ATLAS_KIND_BAND * kind,
          ATLAS_CELL_SIDE[static_cast<std::size_t>(size_class)]};
}

int atlas_size_class(float radius) {
  // The limits equal the h of the first four cell sides: radius 12 gives 10.8 and so class 2,
  // whose h is 11.
  const float r = 0.9f * radius;
  if (r <= 2) return 0;
  if (r <= 5) return 1;
  if (r <= 11) return 2;
  if (r <= 23) return 3;
  return 4;
}

SpriteAtlas build_sprite_atlas() {
  SpriteAtlas atlas;
  atlas.pixels.assign(static_cast<std::size_t>(ATLAS_WIDTH) * ATLAS_HEIGHT, 0);
  for (int kind = 0; kind < SPRITE_KINDS; ++kind)
    for (int c = 0; c < ATLAS_SIZE_CLASSES; ++c) draw_cell(atlas, static_cast<SpriteKind>(kind), atlas_cell(kind, c));
  for (int ramp = 0; ramp < RAMPS; ++ramp) {
    const int x0 = ATLAS_RAMP_LEFT + ATLAS_RAMP_STRIDE * ramp;
    for (int step = 0; step < RAMP_STEPS; ++step) {
      const std::uint32_t texel = ramp_texel(ramp, step);
      // Four equal columns, so a read between the middle two still gets the step's own colour.
      for (int dx = 0; dx < 4; ++dx) atlas.pixels[static_cast<std::size_t>(1 + step) * ATLAS_WIDTH + x0 + dx] = texel;
    }
  }
  return atlas;
}

const SpriteAtlas& sprite_atlas() {
  static std::once_flag once;
  static const SpriteAtlas* atlas = nullptr;
  // A second thread waits here until the image is complete; if building throws, the next call
  // tries again.
  std::call_once(once, [] { atlas = new SpriteAtlas(build_sprite_atlas()); });
  return *atlas;
}

}  // namespace korvel
