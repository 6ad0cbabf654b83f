// What an icon handle holds, read back for the tests of the windows that carry the program icon.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace korvel::test {

// The icon's colour bitmap size; 0 x 0 for a null or unreadable icon.
SIZE icon_size(HICON icon);

// The icon drawn with DrawIconEx at its own size over an opaque background colour (0xRRGGBB):
// the 0xRRGGBB pixels, rows from the top.
std::vector<std::uint32_t> icon_over(HICON icon, std::uint32_t background);

}  // namespace korvel::test
