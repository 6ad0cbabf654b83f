/*
 * Turns the bytes of a PNG held in memory into plain RGBA rows. read_png walks the chunks up to
 * IEND and joins the data of the IDAT chunks into one zlib stream, which inflate_stored then
 * unwraps. Last, the filter byte in front of each row is dropped. The first check that fails ends
 * the read with a text that says what was wrong.
 */
#include "support/png_read.h"

#include <algorithm>
#include <span>

#include <fmt/format.h>

#include "core/png.h"

namespace korvel::test {
namespace {

std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// The data of stored deflate blocks; an error for any other block type or a bad length.
std::variant<std::vector<std::uint8_t>, std::string> inflate_stored(std::span<const std::uint8_t> z) {
  // Two header bytes and four Adler-32 bytes are the least there can be.
  if (z.size() < 6) return std::string("zlib stream too short");
  // The two bytes, read as one big-endian number, must divide by 31: 0x78 0x01 is 30721 = 31 *
  // 991. The low four bits name the method, 8 for deflate.
  if ((std::uint32_t{z[0]} << 8 | z[1]) % 31 != 0 || (z[0] & 0x0F) != 8) return std::string("bad zlib header");
  std::vector<std::uint8_t> out;
  std::size_t at = 2;
  for (bool last = false; !last;) {
    if (at + 5 > z.size()) return std::string("deflate block cut short");
    last = (z[at] & 1) != 0;
    // The padding bits are tested along with the two type bits, so the byte can only be 0 or, for
    // the last block, 1.
    if ((z[at] >> 1) != 0) return fmt::format("deflate block type {} at {}", z[at] >> 1, at);
    const std::uint32_t len = z[at + 1] | std::uint32_t{z[at + 2]} << 8;
    const std::uint32_t nlen = z[at + 3] | std::uint32_t{z[at + 4]} << 8;
    // The second length is the complement of the first: 5 goes with 0xFFFA.
    if ((len ^ 0xFFFF) != nlen) return fmt::format("stored block length check fails at {}", at);
    at += 5;
    if (at + len > z.size()) return std::string("stored block cut short");
    out.insert(out.end(), z.begin() + static_cast<std::ptrdiff_t>(at), z.begin() + static_cast<std::ptrdiff_t>(at + len));
    at += len;
  }
  // Exactly the four checksum bytes must be left, which also keeps be32 inside the stream.
  if (at + 4 != z.size()) return std::string("zlib stream length wrong after the last block");
  if (be32(z, at) != adler32(out)) return std::string("Adler-32 mismatch");
  return out;
}

}  // namespace

std::variant<PngImage, std::string> read_png(std::string_view text) {
  const std::span<const std::uint8_t> b(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  static constexpr std::uint8_t SIGNATURE[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  if (b.size() < 8 || !std::equal(b.begin(), b.begin() + 8, SIGNATURE)) return std::string("no PNG signature");
  PngImage image;
  std::vector<std::uint8_t> idat;
  bool header = false;
  bool end = false;
  std::size_t at = 8;
  while (!end) {
    // Length, type and CRC take 12 bytes even in an empty chunk. Without this check the
    // subtraction below could wrap around.
    if (at + 12 > b.size()) return fmt::format("chunk cut short at {}", at);
    const std::uint32_t len = be32(b, at);
    if (len > b.size() - at - 12) return fmt::format("chunk at {} runs past the end", at);
    const std::string type(b.begin() + static_cast<std::ptrdiff_t>(at + 4), b.begin() + static_cast<std::ptrdiff_t>(at + 8));
    const std::span<const std::uint8_t> data = b.subspan(at + 8, len);
    // The CRC covers the type and the data but not the length field.
    if (be32(b, at + 8 + len) != crc32(b.subspan(at + 4, len + 4))) return fmt::format("CRC of {} fails", type);
    if (type == "IHDR") {
      if (len != 13) return std::string("IHDR length");
      image.width = be32(data, 0);
      image.height = be32(data, 4);
      if (data[8] != 8 || data[9] != 6 || data[10] != 0 || data[11] != 0 || data[12] != 0) {
        return std::string("not 8-bit RGBA without interlace");
      }
      header = true;
    } else if (type == "IDAT") {
      idat.insert(idat.end(), data.begin(), data.end());
    } else if (type == "IEND") {
      end = true;
    }
    at += 12 + len;
  }
  if (!header) return std::string("no IHDR");
  if (at != b.size()) return std::string("bytes after IEND");
  auto raw = inflate_stored(idat);
  if (auto* error = std::get_if<std::string>(&raw)) return *error;
  const std::vector<std::uint8_t>& rows = std::get<std::vector<std::uint8_t>>(raw);
  // One filter byte leads each row, so a width of 2 gives 9 bytes.
  const std::size_t stride = std::size_t{image.width} * 4 + 1;
  if (rows.size() != stride * image.height) return fmt::format("image data holds {} bytes", rows.size());
  image.rgba.reserve(std::size_t{image.width} * 4 * image.height);
  for (std::size_t y = 0; y < image.height; ++y) {
    // Filter 0 means the pixel bytes are stored as they are and can be copied.
    if (rows[y * stride] != 0) return fmt::format("row {} has filter {}", y, rows[y * stride]);
    image.rgba.insert(image.rgba.end(), rows.begin() + static_cast<std::ptrdiff_t>(y * stride + 1),
                      rows.begin() + static_cast<std::ptrdiff_t>((y + 1) * stride));
  }
  return image;
}

}  // namespace korvel::test
