/*
 * Hashes a test picture's pixels and, on request, saves the picture as a PNG to look at.
 */
#include "support/picture_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/png.h"

namespace korvel::test {

std::uint64_t fnv1a(std::span<const std::uint32_t> px) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  // Bytes are taken from the lowest up by shifting, so the hash does not depend on the machine's
  // byte order.
  for (std::uint32_t p : px)
    for (int i = 0; i < 4; ++i) h = (h ^ ((p >> (8 * i)) & 0xFF)) * 0x100000001b3ULL;
  return h;
}

void write_picture_if_asked(std::string_view name, std::span<const std::uint32_t> px, std::int32_t width,
                            std::int32_t height) {
  const char* dir = std::getenv("KORVEL_PICTURE_DIR");
  // Unset or empty, the variable means no picture is written.
  if (!dir || !*dir) return;
  std::vector<std::uint32_t> shown(px.begin(), px.end());
  for (std::uint32_t& p : shown) {
    // The pixels are premultiplied, so only the background is scaled: red 64 at alpha 128 over 40
    // gives 64 + 40 * 127 / 255 = 83. No channel may exceed its alpha, or the sum could spill into
    // the next one.
    const std::uint32_t inv = 255 - (p >> 24);
    auto ch = [&](int sh, std::uint32_t bg) { return ((p >> sh) & 0xFF) + bg * inv / 255; };
    p = 0xFF000000u | ch(16, 40) << 16 | ch(8, 52) << 8 | ch(0, 74);
  }
  const std::vector<std::uint8_t> png =
      encode_png(shown, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
  const std::filesystem::path path = std::filesystem::path(dir) / name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  std::printf("wrote %s\n", path.string().c_str());
}

}  // namespace korvel::test
