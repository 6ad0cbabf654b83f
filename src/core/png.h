// A self-contained PNG writer: 8-bit RGBA, the image data in stored (uncompressed) deflate blocks,
// so it needs no compression library. Used by the screenshot modes and by the tests.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace korvel {

// The PNG bytes of a premultiplied BGRA image (alpha in bits 24-31), rows from the top, turned
// back to straight colour. `pixels` must hold at least width x height words; with fewer the
// result is empty.
std::vector<std::uint8_t> encode_png(std::span<const std::uint32_t> pixels, std::uint32_t width,
                                     std::uint32_t height);

// Appends one chunk: length, type, data, and the CRC-32 of type and data, big-endian.
void png_chunk(std::vector<std::uint8_t>& out, std::string_view type, std::span<const std::uint8_t> data);

// CRC-32 (reflected polynomial 0xEDB88320) and Adler-32 as PNG and zlib use them.
std::uint32_t crc32(std::span<const std::uint8_t> data);
std::uint32_t adler32(std::span<const std::uint8_t> data);

}  // namespace korvel
