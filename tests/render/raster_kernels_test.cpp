// The wide pixel kernels against the one-pixel rules: random lists of every command kind, with
// sizes from nothing to large, shapes cut by the buffer's edges and its tiles, rows whose ends do
// not fill a group of lanes, and odd values (NaN, infinities, negative sizes), drawn frame after
// frame with each kernel level this processor runs. Every pixel, every rectangle and the update
// rectangle must equal those of the one-pixel kernels.
#include "render/raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "render/tile_pool.h"
#include "support/scattered_snow.h"

namespace korvel {
namespace {

struct Random {
  test::Xorshift rng;
  float unit() { return rng.next(); }
  float range(float lo, float hi) { return lo + (hi - lo) * unit(); }
  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(unit() * static_cast<float>(n)) % n; }
  // Mostly ordinary values, now and then one that no shape should meet.
  float odd(float usual) {
    const float r = unit();
    if (r < 0.004f) return std::numeric_limits<float>::quiet_NaN();
    if (r < 0.006f) return std::numeric_limits<float>::infinity();
    if (r < 0.008f) return -usual;
    if (r < 0.012f) return 0;
    return usual;
  }
  Color color() {
    return rgba(static_cast<std::uint8_t>(below(256)), static_cast<std::uint8_t>(below(256)),
                static_cast<std::uint8_t>(below(256)), unit() < 0.2f ? 1 : range(-0.1f, 1.1f));
  }
};

// A list of `n` commands over a buffer showing the screen from (ox, oy), w x h.
DrawList random_list(Random& r, int n, float ox, float oy, float w, float h) {
  DrawList dl = new_draw_list();
  auto x = [&] { return r.odd(ox + r.range(-30, w + 30)); };
  auto y = [&] { return r.odd(oy + r.range(-30, h + 30)); };
  for (int i = 0; i < n; ++i) {
    const float size = r.unit() < 0.8f ? r.range(0, 6) : r.range(6, 40);
    switch (r.below(9)) {
      case 0:
      case 1:
        push_sprite(dl, static_cast<SpriteKind>(r.below(SPRITE_KINDS)), x(), y(), r.odd(size), r.range(-7, 7), r.color());
        break;
      case 2:
        push_column(dl, static_cast<Ramp>(r.below(RAMPS)), x(), r.range(0, 4), y(), y(), r.range(-0.2f, 1.2f));
        break;
      case 3: {
        std::vector<Span> spans(r.below(60));
        const float top = y();
        for (Span& s : spans) s = {top + r.range(-8, 8), top + r.range(-2, 30), r.range(-0.1f, 1.2f)};
        push_spans(dl, static_cast<Ramp>(r.below(RAMPS)), x(), spans);
        break;
      }
      case 4:
      case 5: {
        std::vector<Vec2> pts(3 + r.below(16));
        const float cx = x(), cy = y(), rx = r.range(0.2f, 30), ry = r.range(0.2f, 30), turn = r.range(0, 7);
        for (std::size_t k = 0; k < pts.size(); ++k) {
          const float a = turn + 6.2831853f * static_cast<float>(k) / static_cast<float>(pts.size());
          pts[k] = {cx + rx * std::cos(a), cy + ry * std::sin(a)};
        }
        if (r.unit() < 0.2f) push_erase_polygon(dl, pts);
        else push_polygon(dl, pts, r.color());
        break;
      }
      case 6: {
        const float x1 = x(), y1 = y();
        const float kind = r.unit();  // steep, flat, a point, or anywhere
        const float x2 = kind < 0.2f ? x1 + r.range(-0.5f, 0.5f) : x1 + r.range(-40, 40);
        const float y2 = kind < 0.4f && kind >= 0.2f ? y1 + r.range(-0.2f, 0.2f) : kind < 0.5f ? y1 : y1 + r.range(-40, 40);
        push_line(dl, x1, y1, kind < 0.45f && kind >= 0.4f ? x1 : x2, y2, r.odd(r.range(0, 1) < 0.5f ? r.range(0, 1.2f) : size), r.color());
        break;
      }
      case 7: push_ellipse(dl, x(), y(), r.odd(size), r.odd(r.range(0, 20)), r.color()); break;
      default: {
        const float l = x(), t = y();
        push_fill_rect(dl, l, t, l + r.range(-2, 50), t + r.range(-2, 30), r.color());
      }
    }
  }
  return dl;
}

struct Canvas {
  std::int32_t w, h, ox, oy;
  std::vector<std::uint32_t> px;
  RasterState st = new_raster_state();
  void draw(const DrawList& dl) { raster_cpu(st, dl, px, w, h, ox, oy); }
};

std::vector<RasterKernels> wide_levels() {
  std::vector<RasterKernels> levels;
  for (const RasterKernels k : {RasterKernels::Sse2, RasterKernels::Avx2})
    if (k <= best_raster_kernels()) levels.push_back(k);
  return levels;
}

TEST(RasterKernels, WideKernelsDrawWhatTheOnePixelRulesDraw) {
  ASSERT_FALSE(wide_levels().empty()) << "every x86-64 processor has SSE2";
  const struct {
    std::int32_t w, h, ox, oy;
  } buffers[] = {{301, 157, 0, 0}, {7, 45, -3, 12}, {259, 130, 1000, -20}, {130, 3, 5, 5}};
  for (const auto& b : buffers) {
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
      Random r{{seed * 0x9E3779B97F4A7C15ULL}};
      std::vector<std::uint32_t> start(static_cast<std::size_t>(b.w) * static_cast<std::size_t>(b.h));
      for (std::uint32_t& p : start) {
        const std::uint32_t a = r.below(256);  // something underneath, premultiplied
        p = a << 24 | (r.below(a + 1) << 16) | (r.below(a + 1) << 8) | r.below(a + 1);
      }
      std::vector<Canvas> canvases;
      canvases.push_back({b.w, b.h, b.ox, b.oy, start});
      canvases.back().st.kernels = RasterKernels::Scalar;
      for (const RasterKernels k : wide_levels()) {
        canvases.push_back({b.w, b.h, b.ox, b.oy, start});
        canvases.back().st.kernels = k;
      }
      const auto fw = static_cast<float>(b.w), fh = static_cast<float>(b.h);
      const DrawList first = random_list(r, 120, static_cast<float>(b.ox), static_cast<float>(b.oy), fw, fh);
      const DrawList second = random_list(r, 120, static_cast<float>(b.ox), static_cast<float>(b.oy), fw, fh);
      // A new list, another, the same again twice (the repeat keeps its pixels), and the first.
      const DrawList* frames[] = {&first, &second, &second, &second, &first};
      for (std::size_t f = 0; f < std::size(frames); ++f) {
        for (Canvas& c : canvases) c.draw(*frames[f]);
        const Canvas& ref = canvases[0];
        for (std::size_t i = 1; i < canvases.size(); ++i) {
          const Canvas& c = canvases[i];
          const auto where = ::testing::Message() << "buffer " << b.w << "x" << b.h << " seed " << seed << " frame " << f
                                                  << " kernels " << static_cast<int>(c.st.kernels);
          ASSERT_EQ(c.st.update_rect, ref.st.update_rect) << where;
          ASSERT_EQ(c.st.dirty, ref.st.dirty) << where;
          for (std::size_t p = 0; p < c.px.size(); ++p)
            ASSERT_EQ(c.px[p], ref.px[p]) << where << " pixel " << p % static_cast<std::size_t>(b.w) << ","
                                          << p / static_cast<std::size_t>(b.w);
        }
      }
    }
  }
}

// Lists heavy enough to be drawn on tile threads: the pixels, the rectangles and the update
// rectangle are those of the same kernels on one thread, frame after frame. (Groups of lanes
// that run past a tile's right edge would race with the thread that draws the next tile.)
TEST(RasterKernels, TileThreadsDrawWhatOneThreadDraws) {
  TilePool pool(3);
  const struct {
    std::int32_t w, h, ox, oy;
  } buffers[] = {{613, 389, 0, 0}, {300, 700, -40, 25}};
  for (const auto& b : buffers) {
    for (std::uint64_t seed = 1; seed <= 2; ++seed) {
      Random r{{seed * 0xD1B54A32D192ED03ULL}};
      const std::vector<std::uint32_t> start(static_cast<std::size_t>(b.w) * static_cast<std::size_t>(b.h));
      Canvas alone{b.w, b.h, b.ox, b.oy, start}, threads{b.w, b.h, b.ox, b.oy, start};
      threads.st.pool = &pool;
      const auto fw = static_cast<float>(b.w), fh = static_cast<float>(b.h);
      const DrawList first = random_list(r, 2500, static_cast<float>(b.ox), static_cast<float>(b.oy), fw, fh);
      const DrawList second = random_list(r, 2500, static_cast<float>(b.ox), static_cast<float>(b.oy), fw, fh);
      const DrawList* frames[] = {&first, &second, &second, &second, &first};
      for (std::size_t f = 0; f < std::size(frames); ++f) {
        alone.draw(*frames[f]);
        threads.draw(*frames[f]);
        const auto where = ::testing::Message() << "buffer " << b.w << "x" << b.h << " seed " << seed << " frame " << f;
        ASSERT_EQ(threads.st.update_rect, alone.st.update_rect) << where;
        ASSERT_EQ(threads.st.dirty, alone.st.dirty) << where;
        for (std::size_t p = 0; p < alone.px.size(); ++p)
          ASSERT_EQ(threads.px[p], alone.px[p]) << where << " pixel " << p % static_cast<std::size_t>(b.w) << ","
                                                << p / static_cast<std::size_t>(b.w);
      }
    }
  }
}

}  // namespace
}  // namespace korvel
