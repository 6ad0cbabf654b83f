#include "render/sprite_atlas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "core/pi.h"
#include "draw/draw.h"

namespace korvel {
namespace {

std::uint32_t texel(const SpriteAtlas& a, int x, int y) { return a.pixels[static_cast<std::size_t>(y) * ATLAS_WIDTH + x]; }

// The texel of a cell nearest to a normalised position (x right, y down).
std::uint32_t cell_texel(const SpriteAtlas& a, SpriteKind kind, int size_class, float x, float y) {
  const AtlasCell c = atlas_cell(static_cast<int>(kind), size_class);
  const float j = static_cast<float>(c.side) / 2, h = j - 1;
  const int col = static_cast<int>(std::floor(x * h + j));
  const int row = static_cast<int>(std::floor(y * h + j));
  return texel(a, c.x + col, c.y + row);
}

TEST(SpriteAtlas, KeepsTransparentGapsBetweenCells) {
  const SpriteAtlas& a = sprite_atlas();
  ASSERT_EQ(a.pixels.size(), 109224u);
  EXPECT_EQ(texel(a, 0, 0), 0u);
  for (int y = 0; y < ATLAS_HEIGHT; ++y) {
    EXPECT_EQ(texel(a, 7, y), 0u) << y;
    EXPECT_EQ(texel(a, 8, y), 0u) << y;
  }
  for (int x = 0; x < ATLAS_WIDTH; ++x) {
    EXPECT_EQ(texel(a, x, 97), 0u) << x;
    EXPECT_EQ(texel(a, x, 98), 0u) << x;
  }
}

TEST(SpriteAtlas, ShapesHaveTheirOpacities) {
  const SpriteAtlas& a = sprite_atlas();
  const AtlasCell dot = atlas_cell(0, 4);
  EXPECT_EQ(texel(a, dot.x + 47, dot.y + 48), 0xFFFFFFFFu);
  EXPECT_EQ(texel(a, dot.x, dot.y), 0u);
  EXPECT_EQ(texel(a, dot.x + 95, dot.y + 95), 0u);
  // Crystal arms along 0, 60, ... 300 degrees, nothing beyond d = 1.05 even along an arm.
  for (int k = 0; k < 6; ++k) {
    const float th = static_cast<float>(k) * PI / 3;
    EXPECT_GT(cell_texel(a, SpriteKind::Crystal, 4, 0.5f * std::cos(th), 0.5f * std::sin(th)) >> 24, 200u) << k;
    EXPECT_EQ(cell_texel(a, SpriteKind::Crystal, 4, 0.5f * std::cos(th + 0.52f), 0.5f * std::sin(th + 0.52f)), 0u) << k;
  }
  EXPECT_EQ(cell_texel(a, SpriteKind::Crystal, 4, 1.06f, 0.005f), 0u);
  // Premultiplied white: every channel equals the alpha.
  const std::uint32_t glow = cell_texel(a, SpriteKind::Glow, 3, 0.3f, 0.2f);
  EXPECT_EQ(glow, (glow >> 24) * 0x01010101u);
}

TEST(SpriteAtlas, SparkleBarTipsAreThinAndFaint) {
  const SpriteAtlas& a = sprite_atlas();
  const AtlasCell c = atlas_cell(3, 4);  // side 96: J = 48, h = 47
  // The texel on the bar's axis nearest the tip: x = (94.5 - 48) / 47 = 0.989.
  const float x = (94 + 0.5f - 48) / 47;
  const float y = 0.5f / 47;  // row 48: the first row below the bar's axis
  const float half = 0.13f * (1 - x) * (1 - x) + 0.35f / 47;
  const float expect = std::min(std::max((half - y) * 47 + 0.5f, 0.0f), 1.0f) * (1 - 0.4f * x);
  const std::uint32_t got = texel(a, c.x + 94, c.y + 48) >> 24;
  EXPECT_EQ(got, static_cast<std::uint32_t>(expect * 255 + 0.5f));
  EXPECT_LE(got, 0.6 * 255 + 1);
}

TEST(SpriteAtlas, RampStrips) {
  const SpriteAtlas& a = sprite_atlas();
  for (int row = 1; row <= 64; ++row)
    for (int x = 209; x < 213; ++x) EXPECT_EQ(texel(a, x, row), 0xFF8C9BB6u);
  EXPECT_EQ(texel(a, 216, 1), 0xFB293D6Cu);
  EXPECT_EQ(texel(a, 216, 64), 0u);
  EXPECT_EQ(texel(a, 198, 1), 0xFFF0F5FCu);
  EXPECT_EQ(texel(a, 197, 65), 0u);
}

TEST(SpriteAtlas, SizeClassesFollowTheDrawnRadius) {
  const struct { float r; int c; } cases[] = {{2, 0}, {2.3f, 1}, {5.5f, 1}, {5.6f, 2}, {12.2f, 2}, {12.3f, 3}, {30, 4}};
  for (const auto& c : cases) EXPECT_EQ(atlas_size_class(c.r), c.c) << c.r;
}

TEST(SpriteAtlas, BuiltOnceForConcurrentReaders) {
  const SpriteAtlas* seen[2] = {};
  std::thread t1([&] { seen[0] = &sprite_atlas(); });
  std::thread t2([&] { seen[1] = &sprite_atlas(); });
  t1.join();
  t2.join();
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(build_sprite_atlas().pixels, seen[0]->pixels);
}

}  // namespace
}  // namespace korvel
