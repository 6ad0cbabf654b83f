// Pictures of the tests: their hash, which pins a picture, and the PNG files written for a
// person to look at: only when KORVEL_PICTURE_DIR names a folder, each over a dark desktop
// colour so that white snow and frosted shapes show.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace korvel::test {

// FNV-1a over the pixels' bytes, lowest byte of each pixel first.
std::uint64_t fnv1a(std::span<const std::uint32_t> px);

// Writes the premultiplied BGRA image as `name` into KORVEL_PICTURE_DIR and prints its path;
// does nothing when the variable is unset or empty.
void write_picture_if_asked(std::string_view name, std::span<const std::uint32_t> px, std::int32_t width,
                            std::int32_t height);

}  // namespace korvel::test
