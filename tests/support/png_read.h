// Reads back a PNG as the program writes it (8-bit RGBA, stored deflate blocks): every chunk's
// CRC, the zlib header and Adler-32, and the image data's length are checked, so a cut or
// damaged file is told apart from a whole one without a compression library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvel::test {

struct PngImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // straight colour, rows from the top, no filter bytes
};

// The image, or what is wrong with the bytes.
std::variant<PngImage, std::string> read_png(std::string_view bytes);

}  // namespace korvel::test
