// The tray icon's picture, drawn at run time with the program's own drawing code: a six-armed
// light-blue snowflake with a dark blue outline, each arm with two pairs of side branches. The
// program icon (tools/program_icon.h) is the same snowflake drawn at each of its sizes.
#pragma once

#include <cstdint>
#include <vector>

#include "draw/draw.h"

namespace korvel {

constexpr std::int32_t TRAY_ICON_SIZE = 32;

// The 60 Line commands: every arm as outline first, then every arm again in the light colour.
void tray_icon_commands(DrawList& list);

// The icon rasterised: 32 x 32 premultiplied BGRA words, top row first.
std::vector<std::uint32_t> tray_icon_pixels();

// The same snowflake for a square of `size` pixels: every length and width scaled by size / 32,
// so that 32 gives the tray icon's commands exactly.
void snowflake_commands(DrawList& list, std::int32_t size);
std::vector<std::uint32_t> snowflake_pixels(std::int32_t size);

// A premultiplied BGRA word as the straight-alpha word that icon bitmaps hold.
std::uint32_t unpremultiply(std::uint32_t word);

}  // namespace korvel
