/*
 * Checks encode_png byte by byte on small images, then by a round trip through a separate decoder.
 * Pixels go in as 32-bit ARGB with colour premultiplied by alpha; the file holds straight RGBA
 * rows, each led by a filter byte, inside a zlib stream of stored, uncompressed blocks. Because
 * nothing is compressed, idat_of can cut out the IDAT data and the tests can compare it at fixed
 * offsets. The two checksums are also tested on their own.
 */
#include "core/png.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace korvel {
namespace {

// PNG stores its numbers with the high byte first. The caller must make sure that four bytes exist
// from at onwards.
std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// The IDAT chunk's data of a PNG written by encode_png (it follows the 33 bytes of signature and IHDR).
std::vector<std::uint8_t> idat_of(const std::vector<std::uint8_t>& png) {
  // A chunk is length, type, data, checksum: the length stands at 33, the type at 37 and the data
  // from 41.
  const std::uint32_t len = be32(png, 33);
  EXPECT_EQ(std::string(png.begin() + 37, png.begin() + 41), "IDAT");
  return {png.begin() + 41, png.begin() + 41 + len};
}

TEST(Png, OneOpaqueRedPixel) {
  const std::uint32_t px = 0xFFFF0000u;
  const std::vector<std::uint8_t> png = encode_png(std::span(&px, 1), 1, 1);
  const std::vector<std::uint8_t> sig{137, 80, 78, 71, 13, 10, 26, 10};
  EXPECT_TRUE(std::equal(sig.begin(), sig.end(), png.begin()));
  EXPECT_EQ(be32(png, 8), 13u);
  EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
  EXPECT_EQ(be32(png, 16), 1u);
  EXPECT_EQ(be32(png, 20), 1u);
  const std::vector<std::uint8_t> ihdr_tail(png.begin() + 24, png.begin() + 29);
  // Eight bits a channel, colour type 6 (RGBA), then the standard compression and filter methods
  // and no interlacing.
  EXPECT_EQ(ihdr_tail, (std::vector<std::uint8_t>{8, 6, 0, 0, 0}));
  const std::vector<std::uint8_t> raw{0, 255, 0, 0, 255};
  const std::uint32_t adler = adler32(raw);
  // Two bytes of zlib header, then 1 for a final stored block, the length 5 with its low byte
  // first, the complement of that length, and the five raw bytes.
  std::vector<std::uint8_t> zlib{0x78, 0x01, 1, 5, 0, 0xFA, 0xFF, 0, 255, 0, 0, 255};
  // Unlike the block lengths, the Adler-32 at the end goes high byte first.
  for (int s = 24; s >= 0; s -= 8) zlib.push_back(static_cast<std::uint8_t>(adler >> s));
  EXPECT_EQ(idat_of(png), zlib);
  const std::vector<std::uint8_t> iend(png.end() - 12, png.end());
  EXPECT_EQ(iend, (std::vector<std::uint8_t>{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
}

TEST(Png, TurnsPremultipliedColourBackToStraight) {
  // Red 0x40 at alpha 0x80 gives 64 * 255 / 128 = 127.5, rounded up to 128. Alpha 0 has no colour
  // to recover and becomes all zeros, and 1 at alpha 1 becomes 255.
  const std::uint32_t px[3] = {0x80400000u, 0x00FFFFFFu, 0x01010101u};  // half red, stray colour at alpha 0
  const std::vector<std::uint8_t> idat = idat_of(encode_png(px, 3, 1));
  // Skips the zlib header (2) and the block header (5); the row is one filter byte and three
  // pixels of four bytes.
  const std::vector<std::uint8_t> row(idat.begin() + 7, idat.begin() + 7 + 13);
  EXPECT_EQ(row, (std::vector<std::uint8_t>{0, 128, 0, 0, 128, 0, 0, 0, 0, 255, 255, 255, 1}));
}

TEST(Png, CutsLargeDataIntoStoredBlocks) {
  const std::vector<std::uint32_t> px(200 * 100, 0xFF102030u);
  const std::vector<std::uint8_t> idat = idat_of(encode_png(px, 200, 100));
  // Each row takes 1 + 200 * 4 = 801 bytes, so 100 rows make 80100. A stored block holds at most
  // 65535, which leaves 14565 for the second; the final 4 are the Adler-32.
  ASSERT_EQ(idat.size(), 2 + 5 + 65535 + 5 + 14565 + 4u);
  // The first block must not be marked final, or a decoder would stop after it.
  EXPECT_EQ(idat[2], 0);
  EXPECT_EQ(idat[3] | idat[4] << 8, 65535);
  EXPECT_EQ(idat[5] | idat[6] << 8, 0);
  const std::size_t second = 2 + 5 + 65535;
  EXPECT_EQ(idat[second], 1);
  EXPECT_EQ(idat[second + 1] | idat[second + 2] << 8, 14565);
  EXPECT_EQ((idat[second + 3] | idat[second + 4] << 8), 0xFFFF ^ 14565);
}

// No rows still need a valid stream: one final block of length 0, then 1, the Adler-32 of no data.
// A size of 5 by 0 asks for no pixels and is accepted, while 2 by 2 without pixels is refused with
// an empty result.
TEST(Png, EmptyImageHasOneEmptyBlock) {
  EXPECT_EQ(idat_of(encode_png({}, 5, 0)),
            (std::vector<std::uint8_t>{0x78, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01}));
  EXPECT_TRUE(encode_png({}, 2, 2).empty());  // too few pixels
}

TEST(Png, ChecksumsMatchTheirReferenceValues) {
  const std::string text = "123456789";
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  EXPECT_EQ(crc32(bytes), 0xCBF43926u);
  EXPECT_EQ(adler32(bytes), 0x091E01DEu);
  // Long enough to pass the deferred modulus several times.
  const std::vector<std::uint8_t> ones(100000, 0xFF);
  // A plain Adler-32 that takes the modulus at every byte, so it cannot overflow; b must add the a
  // already updated for the same byte.
  std::uint64_t a = 1, b = 0;
  for (std::uint8_t v : ones) a = (a + v) % 65521, b = (b + a) % 65521;
  EXPECT_EQ(adler32(ones), static_cast<std::uint32_t>(b << 16 | a));
}

// An independent reader (Python's zlib and struct) decodes the file and gets the same pixels.
TEST(Png, IndependentDecoderReadsThePixelsBack) {
#ifdef _WIN32
  GTEST_SKIP() << "the reference decoder is a host Python script, which a Windows test exe cannot start";
#else
  // The probe imports zlib as well, so a Python without that module also skips the test.
  if (std::system("python3 -c 'import zlib' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  constexpr std::uint32_t w = 300, h = 233;  // more than one stored block, odd sizes
  std::vector<std::uint32_t> px(w * h);
  std::vector<std::uint8_t> expect;
  for (std::uint32_t i = 0; i < w * h; ++i) {
    const std::uint32_t a = (i * 7) % 256;
    // The modulus a + 1 keeps each colour at or below its alpha, as premultiplied pixels require.
    const std::uint32_t r = (i * 13) % (a + 1), g = (i * 29) % (a + 1), b = (i * 31) % (a + 1);
    px[i] = a << 24 | r << 16 | g << 8 | b;
    // Adding a / 2 rounds to the nearest value. Pixel 1 has alpha 7 and red 13 % 8 = 5, so its
    // straight red is (1275 + 3) / 7 = 182.
    auto straight = [a](std::uint32_t c) { return a ? std::min<std::uint32_t>(255, (c * 255 + a / 2) / a) : 0u; };
    expect.insert(expect.end(), {static_cast<std::uint8_t>(straight(r)), static_cast<std::uint8_t>(straight(g)),
                                 static_cast<std::uint8_t>(straight(b)), static_cast<std::uint8_t>(a)});
  }
  const std::vector<std::uint8_t> png = encode_png(px, w, h);
  // The process id keeps test runs going on at the same time out of each other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("korvel_png_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto in = dir / "in.png", out = dir / "out.rgba", said = dir / "said.txt";
  // The unnamed stream closes at the end of this statement, so the file is complete before the
  // decoder opens it.
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  const std::string cmd = "python3 '" KORVEL_TEST_DATA "/png_decode.py' '" + in.string() + "' '" + out.string() +
                          "' > '" + said.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream said_in(said);
  // The script's output starts with width and height; if nothing can be read, the zeros fail the
  // checks below.
  std::uint32_t rw = 0, rh = 0;
  said_in >> rw >> rh;
  EXPECT_EQ(rw, w);
  EXPECT_EQ(rh, h);
  std::ifstream raw(out, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration, and the stream
  // buffer iterators keep bytes that look like white space.
  const std::vector<std::uint8_t> got((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, expect);
  std::filesystem::remove_all(dir);
#endif
}

}  // namespace
}  // namespace korvel
