// Draws the seven built-in winter wallpapers with the program's own draw list and CPU
// rasteriser and writes them as JPEG files (libjpeg-turbo) into the folder given, named as
// the program names them. The pictures in assets/wallpapers are its output:
//   cmake --build --preset native --target wallpapers && build/native/wallpapers assets/wallpapers
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// The library's header needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <filesystem>
#include <string>
#include <vector>

#include "draw/draw.h"
#include "render/raster.h"
#include "tree/tree_draw.h"
#include "shell/wallpaper.h"

namespace korvel {
namespace {

// A small fixed generator, so each picture is the same on every run.
struct Rand {
  // Must start non-zero: xorshift turns 0 into 0 for good. Each seed here is a positive number
  // times a constant plus a constant, so it holds.
  std::uint64_t s;
  float next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    // The top 24 of the 64 bits over 2^24 give 0 up to but not including 1; 24 bits fit a float
    // exactly, so nothing rounds up to 1.
    return static_cast<float>(s >> 40) / static_cast<float>(1u << 24);
  }
  float in(float lo, float hi) { return lo + (hi - lo) * next(); }
};

// Blends each channel and rounds to the nearest: 24 towards 40 at 0.3 is 28.8, stored as 29. Keep
// t within 0..1, or a channel can leave the byte range. The result is opaque whatever alpha a and
// b have.
Color mix(Color a, Color b, float t) {
  const auto ch = [t](std::uint8_t x, std::uint8_t y) {
    return static_cast<std::uint8_t>(std::lround(static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * t));
  };
  return {1, ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b)};
}

constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {1, r, g, b}; }

// How one picture looks: its light and what stands in it.
struct Look {
  // sky_low is also the haze that mountains fade into and the tint of the river and dark windows;
  // shade is what walls, pines and snowmen are dulled with.
  Color sky_top, sky_low, hills, snow, shade;
  bool night = false;
  int mountains = 0;   // ranges of peaks behind the hills
  int houses = 0;
  int pines = 0;
  int snowmen = 0;
  bool big_tree = false;  // a decorated tree in the middle
  bool river = false;
  bool towers = false;    // tall town houses with towers
  bool toys = false;      // bright toy colours
  bool stone = false;     // a stone cottage with smoke
  std::uint64_t seed = 1;
};

struct Canvas {
  DrawList dl = new_draw_list();
  float w = 0, h = 0, s = 1;  // size in pixels, the scale of a 768-pixel-high picture
};

// Paints the sky in bands two pixels high. The power 0.8 brings the low colour in early: halfway
// down, t is already about 0.57.
void sky(Canvas& c, const Look& k) {
  for (float y = 0; y < c.h; y += 2) {
    const float t = std::pow(y / c.h, 0.8f);
    emit_fill_rect(c.dl, 0, y, c.w, y + 2, mix(k.sky_top, k.sky_low, t));
  }
  // The sky, mountains, hills, tree ornaments and snowfall each seed their own generator, so
  // another draw in one of them leaves the others as they were.
  Rand r{k.seed * 7 + 3};
  if (k.night) {
    for (int i = 0; i < 260; ++i) {
      const float x = r.in(0, c.w), y = r.in(0, c.h * 0.55f);
      emit_sprite(c.dl, SpriteKind::Dot, x, y, r.in(0.6f, 1.6f) * c.s, 0, with_alpha(WHITE, r.in(0.3f, 0.9f)));
    }
    // The moon comes after the stars, so its disc covers those behind it, and the halo comes
    // before the disc.
    const float mx = c.w * r.in(0.65f, 0.85f), my = c.h * 0.16f;
    emit_sprite(c.dl, SpriteKind::Glow, mx, my, 110 * c.s, 0, rgba(230, 236, 255, 0.35f));
    emit_ellipse(c.dl, mx, my, 34 * c.s, 34 * c.s, rgb(246, 244, 228));
  } else {
    const float sx = c.w * r.in(0.15f, 0.3f), sy = c.h * 0.2f;
    emit_sprite(c.dl, SpriteKind::Glow, sx, sy, 160 * c.s, 0, rgba(255, 244, 214, 0.45f));
    emit_ellipse(c.dl, sx, sy, 30 * c.s, 30 * c.s, rgba(255, 250, 236, 0.95f));
  }
}

void mountains(Canvas& c, const Look& k) {
  Rand r{k.seed * 13 + 5};
  for (int range = 0; range < k.mountains; ++range) {
    // Later ranges are the nearer ones: the base drops from 0.62 to 0.66 to 0.70 of the height,
    // the colour moves from haze towards shade, and the peaks get more numerous but lower.
    const float base = c.h * (0.62f + 0.04f * static_cast<float>(range));
    const Color body = mix(k.sky_low, k.shade, 0.45f + 0.2f * static_cast<float>(range));
    const int peaks = 5 + range * 2;
    for (int i = 0; i < peaks; ++i) {
      // Peaks are spread from edge to edge and shifted by up to 0.3 of the spacing. Five peaks
      // centre on 0, 0.25, 0.5, 0.75 and 1 of the width, each give or take 0.075.
      const float x = c.w * (static_cast<float>(i) + r.in(-0.3f, 0.3f)) / static_cast<float>(peaks - 1);
      const float half = c.w * r.in(0.09f, 0.16f);
      const float top = base - c.h * r.in(0.16f, 0.34f) / static_cast<float>(range + 1);
      emit_triangle(c.dl, {x - half, base}, {x, top}, {x + half, base}, body);
      // The snowy cap: the top of the same triangle.
      const float f = 0.32f;
      // Scaling half-width and height by the same f keeps the cap's sides on the mountain's own
      // slopes.
      emit_triangle(c.dl, {x - half * f, top + (base - top) * f}, {x, top}, {x + half * f, top + (base - top) * f},
                    mix(k.snow, body, 0.15f));
    }
  }
}

void hills(Canvas& c, const Look& k) {
  Rand r{k.seed * 17 + 11};
  // Level snow first, so the ground is filled wherever the random mounds below happen to fall.
  emit_fill_rect(c.dl, 0, c.h * 0.74f, c.w, c.h, k.snow);
  for (int i = 0; i < 5; ++i) {
    const float cx = c.w * r.in(-0.1f, 1.1f), cy = c.h * r.in(0.76f, 0.86f);
    const Color col = i % 2 == 0 ? mix(k.hills, k.snow, 0.5f) : k.snow;
    emit_ellipse(c.dl, cx, cy, c.w * r.in(0.25f, 0.45f), c.h * r.in(0.1f, 0.16f), col);
  }
  if (k.river) {
    // The darker, larger ellipse is left showing as a bank around the lighter water.
    emit_ellipse(c.dl, c.w * 0.5f, c.h * 0.9f, c.w * 0.7f, c.h * 0.06f, mix(k.shade, k.sky_low, 0.4f));
    emit_ellipse(c.dl, c.w * 0.5f, c.h * 0.9f, c.w * 0.6f, c.h * 0.035f, mix(k.sky_low, WHITE, 0.3f));
  }
}

// base is the y of the ground, and y grows downwards, so heights are subtracted. The trunk reaches
// 0.12 of the height, just past the lowest tier's edge at 0.1, so no gap shows.
void pine(Canvas& c, const Look& k, float x, float base, float height) {
  const Color green = mix(rgb(24, 72, 52), k.shade, 0.3f);
  emit_fill_rect(c.dl, x - height * 0.04f, base - height * 0.12f, x + height * 0.04f, base, rgb(72, 48, 34));
  // Tiers go from the bottom up, each 0.34 of the height tall but only 0.2 above the last, so they
  // overlap. The top one ends at 0.7 + 0.34 = 1.04 of the height, slightly above the nominal size.
  for (int t = 0; t < 4; ++t) {
    const float tb = base - height * (0.1f + 0.2f * static_cast<float>(t));
    const float half = height * (0.32f - 0.06f * static_cast<float>(t));
    const float tt = tb - height * 0.34f;
    emit_triangle(c.dl, {x - half, tb}, {x, tt}, {x + half, tb}, green);
    emit_triangle(c.dl, {x - half * 0.45f, tt + (tb - tt) * 0.45f}, {x, tt},
                  {x + half * 0.45f, tt + (tb - tt) * 0.45f}, k.snow);
  }
}

void decorated_tree(Canvas& c, const Look& k, float x, float base, float height) {
  pine(c, k, x, base, height);
  Rand r{k.seed * 29 + 1};
  const Color balls[] = {rgb(214, 40, 48), rgb(240, 196, 64), rgb(70, 120, 220), rgb(236, 236, 240)};
  for (int i = 0; i < 26; ++i) {
    const float v = r.in(0.15f, 0.85f);
    // The sideways reach shrinks with height to follow the cone: at most about 0.22 of the tree's
    // height at v = 0.15, and 0.04 at v = 0.85.
    const float half = height * 0.3f * (1 - v) * r.in(-0.85f, 0.85f);
    const float y = base - height * v;
    emit_sprite(c.dl, SpriteKind::Glow, x + half, y, 9 * c.s, 0, rgba(255, 230, 160, 0.5f));
    emit_ellipse(c.dl, x + half, y, 4.5f * c.s, 4.5f * c.s, balls[i % 4]);
  }
  emit_sprite(c.dl, SpriteKind::Sparkle, x, base - height * 0.93f, 16 * c.s, 0, rgb(255, 226, 120));
}

// r is the caller's generator, so the draws made here shift everything placed afterwards. Their
// number varies with the stone, the window count and the night flag.
void house(Canvas& c, const Look& k, Rand& r, float x, float base, float w, float h, bool tower) {
  const Color walls[] = {rgb(150, 70, 60), rgb(196, 160, 110), rgb(110, 80, 70), rgb(170, 120, 90)};
  const Color toys[] = {rgb(220, 60, 70), rgb(60, 150, 210), rgb(250, 190, 60), rgb(90, 180, 110)};
  // One draw is taken whichever palette applies, and also when stone then replaces the colour.
  // Truncating 0..4 gives an index of 0 to 3.
  Color wall = k.toys ? toys[static_cast<int>(r.in(0, 4)) % 4] : walls[static_cast<int>(r.in(0, 4)) % 4];
  if (k.stone) wall = rgb(128, 124, 120);
  wall = mix(wall, k.shade, k.night ? 0.45f : 0.15f);
  const float top = base - h;
  emit_fill_rect(c.dl, x - w / 2, top, x + w / 2, base, wall);
  if (k.stone) {
    for (float sy = top + 6 * c.s; sy < base; sy += 9 * c.s) {
      for (float sx = x - w / 2 + 6 * c.s; sx < x + w / 2; sx += 14 * c.s) {
        emit_ellipse(c.dl, sx + r.in(-2, 2) * c.s, sy, 5 * c.s, 3.2f * c.s, mix(wall, WHITE, r.in(0.05f, 0.2f)));
      }
    }
  }
  const float roof_h = (tower ? 0.9f : 0.55f) * w;
  emit_triangle(c.dl, {x - w * 0.62f, top}, {x, top - roof_h}, {x + w * 0.62f, top}, mix(rgb(70, 40, 40), k.shade, 0.3f));
  // The snow starts 0.08 of the roof height above the eaves and is slightly narrower, which leaves
  // a dark strip of roof under it.
  emit_triangle(c.dl, {x - w * 0.6f, top - roof_h * 0.08f}, {x, top - roof_h * 1.02f}, {x + w * 0.6f, top - roof_h * 0.08f},
                k.snow);
  const Color lit = rgb(255, 206, 110);
  // w and h already include the scale, so dividing by a scaled cell makes the window count
  // independent of the picture size. A house 100 by 240 at scale 1 gets 2 columns and 6 rows; the
  // minimum of 1 keeps a window in a tiny one.
  const int cols = std::max(1, static_cast<int>(w / (34 * c.s)));
  const int rows = std::max(1, static_cast<int>(h / (40 * c.s)));
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < cols; ++i) {
      const float wx = x - w / 2 + w * (static_cast<float>(i) + 0.5f) / static_cast<float>(cols);
      const float wy = top + h * (static_cast<float>(j) + 0.35f) / static_cast<float>(rows);
      // At night the test stops before r.next(), so lit windows cost no draw; by day about 40 %
      // are lit.
      const bool on = k.night || r.next() < 0.4f;
      const Color glass = on ? lit : mix(rgb(60, 80, 110), k.sky_low, 0.3f);
      if (on) emit_sprite(c.dl, SpriteKind::Glow, wx, wy, 22 * c.s, 0, rgba(255, 200, 110, 0.35f));
      emit_fill_rect(c.dl, wx - 7 * c.s, wy - 9 * c.s, wx + 7 * c.s, wy + 9 * c.s, glass);
      emit_fill_rect(c.dl, wx - 8 * c.s, wy + 9 * c.s, wx + 8 * c.s, wy + 12 * c.s, k.snow);
    }
  }
  if (k.stone) {
    // A quarter of the width right of centre, the roof's slope is about 0.6 of its height up, so
    // ct lies on the slope. The 10 units below it sink the chimney's foot into the roof.
    const float cx = x + w * 0.25f, ct = top - roof_h * 0.6f;
    emit_fill_rect(c.dl, cx - 6 * c.s, ct - 18 * c.s, cx + 6 * c.s, ct + 10 * c.s, mix(wall, BLACK, 0.2f));
    for (int i = 0; i < 7; ++i) {
      const float fi = static_cast<float>(i);
      // Each puff is higher, larger and fainter, the last at 0.5 - 0.36 = 0.14 opacity. A tenth
      // puff would make the opacity negative.
      emit_sprite(c.dl, SpriteKind::SoftDisc, cx + fi * 9 * c.s, ct - 26 * c.s - fi * 22 * c.s, (10 + fi * 4) * c.s, 0,
                  rgba(220, 224, 232, 0.5f - fi * 0.06f));
    }
  }
}

// size is not the full height: the hat ends at 1.5 times size above base.
void snowman(Canvas& c, const Look& k, float x, float base, float size) {
  const Color body = mix(WHITE, k.shade, 0.12f);
  emit_ellipse(c.dl, x, base - size * 0.3f, size * 0.34f, size * 0.3f, body);
  emit_ellipse(c.dl, x, base - size * 0.78f, size * 0.25f, size * 0.22f, body);
  emit_ellipse(c.dl, x, base - size * 1.13f, size * 0.17f, size * 0.16f, body);
  emit_fill_rect(c.dl, x - size * 0.2f, base - size * 1.28f, x + size * 0.2f, base - size * 1.24f, rgb(30, 30, 36));
  emit_fill_rect(c.dl, x - size * 0.12f, base - size * 1.5f, x + size * 0.12f, base - size * 1.26f, rgb(30, 30, 36));
  // The scarf follows the balls because it has to cover the joint between the upper two.
  emit_line(c.dl, x - size * 0.2f, base - size * 0.98f, x + size * 0.2f, base - size * 0.95f, size * 0.06f,
            rgb(200, 40, 50));
  emit_triangle(c.dl, {x, base - size * 1.15f}, {x + size * 0.22f, base - size * 1.12f}, {x, base - size * 1.09f},
                rgb(240, 130, 40));
  for (float e : {-0.06f, 0.06f}) emit_ellipse(c.dl, x + size * e, base - size * 1.18f, size * 0.02f, size * 0.02f, BLACK);
}

void snowfall(Canvas& c, const Look& k) {
  Rand r{k.seed * 31 + 7};
  for (int i = 0; i < 900; ++i) {
    const float x = r.in(0, c.w), y = r.in(0, c.h);
    // One draw sets size, opacity and shape together, so large flakes are also the brighter ones.
    // Squaring it keeps most of them small: 0.5 gives 2.6 units, while the limit is 6.7. About 7 %
    // become crystals.
    const float near = r.next();
    const SpriteKind kind = near > 0.93f ? SpriteKind::Crystal : SpriteKind::SoftDisc;
    emit_sprite(c.dl, kind, x, y, (1.2f + near * near * 5.5f) * c.s, r.in(0, 6.28f), with_alpha(WHITE, 0.35f + near * 0.55f));
  }
}

// Builds the picture from back to front, so the order of these calls decides what covers what;
// snowfall comes last to lie over everything.
DrawList scene(const Look& k, float w, float h) {
  Canvas c;
  c.w = w;
  c.h = h;
  c.s = h / 768.0f;
  sky(c, k);
  mountains(c, k);
  hills(c, k);
  // Pines, houses and snowmen share this generator in that order, so changing the number of pines
  // also moves the houses and snowmen.
  Rand r{k.seed * 37 + 9};
  const float ground = h * 0.8f;
  for (int i = 0; i < k.pines; ++i) {
    const float x = w * r.in(0.02f, 0.98f);
    pine(c, k, x, ground + r.in(-0.04f, 0.06f) * h, h * r.in(0.14f, 0.3f));
  }
  for (int i = 0; i < k.houses; ++i) {
    // Each house stands in the middle of its own equal slot, moved by at most 0.02 of the width; a
    // single house lands near the centre.
    const float x = w * (static_cast<float>(i) + 0.5f) / static_cast<float>(k.houses) + r.in(-0.02f, 0.02f) * w;
    const float hw = (k.towers ? r.in(70, 100) : r.in(90, 150)) * c.s;
    const float hh = (k.towers ? r.in(150, 240) : r.in(70, 110)) * c.s;
    // With towers on, every third house starting from the second gets the steep roof: 1, 4 and 7
    // of nine.
    house(c, k, r, x, ground + r.in(0, 0.05f) * h, hw, hh, k.towers && i % 3 == 1);
  }
  if (k.big_tree) decorated_tree(c, k, w * 0.5f, h * 0.9f, h * 0.45f);
  for (int i = 0; i < k.snowmen; ++i) {
    snowman(c, k, w * r.in(0.1f, 0.9f), h * r.in(0.88f, 0.96f), h * r.in(0.12f, 0.18f));
  }
  snowfall(c, k);
  // The move is needed because a member of a local is not moved implicitly on return; without it
  // the whole list would be copied.
  return std::move(c.dl);
}

// The index is the position in WALLPAPERS, so the cases must keep that table's order. The seed is
// index + 1, so reordering changes the random layout too. Each case must set both sky colours,
// which have no common value above the switch.
Look look_of(std::size_t index) {
  Look k;
  k.seed = index + 1;
  k.snow = rgb(238, 243, 250);
  k.shade = rgb(40, 56, 96);
  k.hills = rgb(170, 186, 214);
  switch (index) {
    case 0:  // christmas-village
      k.sky_top = rgb(10, 18, 48), k.sky_low = rgb(48, 70, 122), k.night = true;
      k.houses = 7, k.pines = 6, k.big_tree = true, k.mountains = 1;
      break;
    case 1:  // mountain-chalet
      k.sky_top = rgb(58, 74, 140), k.sky_low = rgb(238, 168, 150), k.mountains = 3, k.houses = 1, k.pines = 10;
      break;
    case 2:  // old-town
      k.sky_top = rgb(16, 22, 56), k.sky_low = rgb(80, 84, 130), k.night = true, k.houses = 9, k.towers = true;
      break;
    case 3:  // river-lodge
      k.sky_top = rgb(96, 150, 210), k.sky_low = rgb(206, 226, 242), k.river = true, k.houses = 1, k.pines = 12,
      k.mountains = 2;
      break;
    case 4:  // stone-cottage
      k.sky_top = rgb(120, 136, 170), k.sky_low = rgb(214, 216, 226), k.stone = true, k.houses = 1, k.pines = 5;
      break;
    case 5:  // toy-village
      k.sky_top = rgb(110, 170, 230), k.sky_low = rgb(226, 238, 250), k.toys = true, k.houses = 6, k.pines = 4,
      k.snowmen = 2;
      break;
    default:  // winter-meadow
      k.sky_top = rgb(84, 136, 206), k.sky_low = rgb(232, 236, 244), k.pines = 14, k.snowmen = 3, k.mountains = 1;
      break;
  }
  return k;
}

// px holds w * h pixels row by row, red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the
// top byte is dropped. False means that opening or closing the file failed.
bool write_jpeg(const std::filesystem::path& path, const std::vector<std::uint32_t>& px, int w, int h) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  // The error handler must be in place before the compressor is created. The standard one prints a
  // message and exits the process on a fatal error, so such errors do not come back as false.
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // Needs the input colour space set before it, and resets the other parameters, so quality and
  // optimize_coding must follow it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 86, TRUE);
  // Computes Huffman tables for this picture, which takes an extra pass but makes the file smaller
  // without changing its pixels.
  cinfo.optimize_coding = TRUE;
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(w) * 3);
  // jpeg_write_scanlines advances next_scanline, which is both the loop's counter and the source
  // row.
  while (cinfo.next_scanline < cinfo.image_height) {
    const std::uint32_t* src = px.data() + static_cast<std::size_t>(cinfo.next_scanline) * static_cast<std::size_t>(w);
    for (int x = 0; x < w; ++x) {
      row[x * 3 + 0] = static_cast<JSAMPLE>((src[x] >> 16) & 0xFF);
      row[x * 3 + 1] = static_cast<JSAMPLE>((src[x] >> 8) & 0xFF);
      row[x * 3 + 2] = static_cast<JSAMPLE>(src[x] & 0xFF);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return std::fclose(f) == 0;
}

}  // namespace
}  // namespace korvel

int main(int argc, char** argv) {
  using namespace korvel;
  if (argc < 2) {
    std::fprintf(stderr, "usage: wallpapers <folder>\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  // Makes missing parent folders too and accepts an existing one; a failure throws.
  std::filesystem::create_directories(out);
  for (std::size_t i = 0; i < WALLPAPERS.size(); ++i) {
    const WallpaperPhoto& p = WALLPAPERS[i];
    const DrawList list = scene(look_of(i), static_cast<float>(p.width), static_cast<float>(p.height));
    RasterState state = new_raster_state();
    // Starts as opaque black, one pixel per element, in the size the table gives for this picture.
    std::vector<std::uint32_t> px(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height), 0xFF000000u);
    raster_cpu(state, list, px, p.width, p.height, 0, 0);
    const std::filesystem::path file = out / (std::string(p.name) + ".jpg");
    // The first failure ends the run; pictures already written stay in the folder.
    if (!write_jpeg(file, px, p.width, p.height)) {
      std::fprintf(stderr, "wallpapers: cannot write %s\n", file.c_str());
      return 1;
    }
    std::printf("%s %dx%d\n", file.c_str(), p.width, p.height);
  }
  return 0;
}
