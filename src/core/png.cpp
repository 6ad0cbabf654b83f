/*
 * Turns premultiplied 32-bit pixels into a complete PNG held in memory, without compressing them.
 * Rows become straight RGBA bytes with a filter byte in front, a zlib stream of stored blocks
 * wraps them, and chunks with length and checksum carry the result. Two checksums are at work:
 * Adler-32 over the raw bytes inside the zlib stream, and CRC-32 over each chunk.
 */
#include "core/png.h"

#include <algorithm>
#include <array>

namespace korvel {

namespace {

constexpr std::array<std::uint8_t, 8> PNG_SIGNATURE{137, 80, 78, 71, 13, 10, 26, 10};
// The length field of a stored block has 16 bits, so this is the most one block can hold.
constexpr std::size_t STORED_BLOCK_MAX = 65535;
constexpr std::uint32_t ADLER_MOD = 65521;

// Runs at compile time; entry n is the remainder of the byte n after eight steps, lowest bit
// first, which saves those steps for each byte of data.
constexpr std::array<std::uint32_t, 256> make_crc_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> CRC_TABLE = make_crc_table();

// Advances the bare register; the inversions before and after belong to crc32.
std::uint32_t crc_update(std::uint32_t crc, std::span<const std::uint8_t> data) {
  for (std::uint8_t byte : data) crc = CRC_TABLE[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return crc;
}

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// Deflate stores block lengths low byte first, while PNG and the Adler sum use high byte first.
void put_le16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Premultiplied back to straight colour, rounded; a transparent pixel is all zero.
std::uint8_t unpremultiply(std::uint32_t c, std::uint32_t a) {
  // Adding a / 2 rounds to nearest: c 64 with a 128 gives 16384 / 128 = 128. A colour above its
  // alpha is capped at 255, and a must not be 0.
  return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
}

// The zlib stream of stored deflate blocks around the raw bytes.
std::vector<std::uint8_t> zlib_stored(std::span<const std::uint8_t> raw) {
  std::vector<std::uint8_t> out;
  // Five bytes of header for each full block; the 16 cover the last block's header, the two
  // leading bytes and the checksum.
  out.reserve(raw.size() + raw.size() / STORED_BLOCK_MAX * 5 + 16);
  out.push_back(0x78);  // deflate, 32 KiB window
  out.push_back(0x01);  // fastest level, no dictionary; the pair is a multiple of 31
  std::size_t pos = 0;
  // The body runs once even for empty input, as the stream needs a final block. 70000 bytes make
  // blocks of 65535 and 4465.
  do {
    const std::size_t n = std::min(STORED_BLOCK_MAX, raw.size() - pos);
    const bool last = pos + n == raw.size();
    out.push_back(last ? 1 : 0);
    put_le16(out, static_cast<std::uint32_t>(n));
    // The length again with its bits inverted, as the format requires: 4465 is followed by 61070.
    put_le16(out, static_cast<std::uint32_t>(~n & 0xFFFF));
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos), raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
  } while (pos < raw.size());
  put_be32(out, adler32(raw));
  return out;
}

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> data) { return ~crc_update(0xFFFFFFFFu, data); }

std::uint32_t adler32(std::span<const std::uint8_t> data) {
  // Starting a at 1 makes the sum depend on the length even for zero bytes; empty data gives 1.
  std::uint32_t a = 1, b = 0;
  // 5552 bytes is the longest run whose sums cannot overflow 32 bits before the modulus.
  constexpr std::size_t RUN = 5552;
  for (std::size_t pos = 0; pos < data.size(); pos += RUN) {
    const std::size_t end = std::min(data.size(), pos + RUN);
    for (std::size_t i = pos; i < end; ++i) {
      a += data[i];
      b += a;
    }
    a %= ADLER_MOD;
    b %= ADLER_MOD;
  }
  return b << 16 | a;
}

void png_chunk(std::vector<std::uint8_t>& out, std::string_view type, std::span<const std::uint8_t> data) {
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  // An index and not a pointer, since growing out may move its bytes.
  const std::size_t type_at = out.size();
  for (char ch : type.substr(0, 4)) out.push_back(static_cast<std::uint8_t>(ch));
  out.insert(out.end(), data.begin(), data.end());
  // The checksum covers type and data but not the length before them; an empty IEND still has one
  // over its four letters.
  put_be32(out, crc32(std::span(out).subspan(type_at)));
}

std::vector<std::uint8_t> encode_png(std::span<const std::uint32_t> pixels, std::uint32_t width,
                                     std::uint32_t height) {
  const std::size_t count = static_cast<std::size_t>(width) * height;
  // Too few pixels give an empty result; extra ones at the end are ignored.
  if (pixels.size() < count) return {};
  std::vector<std::uint8_t> raw;
  // Four bytes a pixel and one filter byte a row: 2 by 2 pixels take 18 bytes.
  raw.reserve(count * 4 + height);
  for (std::uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t px = pixels[static_cast<std::size_t>(y) * width + x];
      // Alpha is the top byte, then red, green and blue. Zero alpha must be handled before
      // unpremultiply, which divides by it.
      const std::uint32_t a = px >> 24;
      if (a == 0) {
        raw.insert(raw.end(), {0, 0, 0, 0});
        continue;
      }
      raw.push_back(unpremultiply(px >> 16 & 0xFF, a));
      raw.push_back(unpremultiply(px >> 8 & 0xFF, a));
      raw.push_back(unpremultiply(px & 0xFF, a));
      raw.push_back(static_cast<std::uint8_t>(a));
    }
  }
  std::vector<std::uint8_t> header;
  put_be32(header, width);
  put_be32(header, height);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace

  std::vector<std::uint8_t> out(PNG_SIGNATURE.begin(), PNG_SIGNATURE.end());
  // The order is fixed by the format: header first, end mark last.
  png_chunk(out, "IHDR", header);
  png_chunk(out, "IDAT", zlib_stored(raw));
  png_chunk(out, "IEND", {});
  return out;
}

}  // namespace korvel
