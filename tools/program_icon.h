// The program icon: the tray icon's snowflake drawn by the program's own rasteriser at every size
// Windows asks for (the small and large icons at 100 % to 200 % scale, and the 256-pixel one for
// Explorer) and at 128, which the wizard's 114-pixel icon is made from instead of a blocky
// enlargement of 64 (Windows scales the nearest size); each a 32-bit straight-alpha bitmap with
// its transparency mask, written as one .ico.
// tools/program_icon.cpp writes it to assets/korvel.ico, which korvel.exe carries as icon
// resource 1; a test checks that the committed file is what this makes now.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "shell/tray_icon.h"

namespace korvel::tools {

constexpr std::array<std::int32_t, 9> PROGRAM_ICON_SIZES = {16, 20, 24, 32, 40, 48, 64, 128, 256};
constexpr std::uint32_t ICO_HEADER_BYTES = 6;
constexpr std::uint32_t ICO_ENTRY_BYTES = 16;
constexpr std::uint32_t DIB_HEADER_BYTES = 40;

// Rows of the 1-bit mask are padded to whole 32-bit words.
constexpr std::uint32_t ico_mask_row_bytes(std::int32_t size) { return (static_cast<std::uint32_t>(size) + 31) / 32 * 4; }

constexpr std::uint32_t ico_image_bytes(std::int32_t size) {
  const auto n = static_cast<std::uint32_t>(size);
  return DIB_HEADER_BYTES + n * n * 4 + ico_mask_row_bytes(size) * n;
}

namespace ico_detail {

inline void put_u8(std::vector<std::uint8_t>& out, std::uint32_t v) { out.push_back(static_cast<std::uint8_t>(v)); }

inline void put_u16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put_u8(out, v & 0xff);
  put_u8(out, (v >> 8) & 0xff);
}

inline void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put_u16(out, v & 0xffff);
  put_u16(out, v >> 16);
}

// One icon image as the resource holds it: the bitmap header with twice the height (colour and
// mask stacked), the colour rows bottom-up, then the mask rows bottom-up with a set bit where
// the picture is fully transparent.
inline void put_image(std::vector<std::uint8_t>& out, std::int32_t size) {
  const std::vector<std::uint32_t> px = snowflake_pixels(size);
  const auto n = static_cast<std::uint32_t>(size);
  put_u32(out, DIB_HEADER_BYTES);
  put_u32(out, n);
  put_u32(out, 2 * n);
  put_u16(out, 1);   // planes
  put_u16(out, 32);  // bits per pixel
  put_u32(out, 0);   // BI_RGB
  put_u32(out, n * n * 4 + ico_mask_row_bytes(size) * n);
  for (int i = 0; i < 4; ++i) put_u32(out, 0);  // resolution and palette: unused
  for (std::uint32_t y = n; y-- > 0;) {
    for (std::uint32_t x = 0; x < n; ++x) put_u32(out, unpremultiply(px[y * n + x]));
  }
  for (std::uint32_t y = n; y-- > 0;) {
    std::vector<std::uint8_t> row(ico_mask_row_bytes(size), 0);
    for (std::uint32_t x = 0; x < n; ++x) {
      if ((px[y * n + x] >> 24) == 0) row[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
}

}  // namespace ico_detail

inline std::vector<std::uint8_t> program_icon_ico() {
  using namespace ico_detail;
  std::vector<std::uint8_t> out;
  put_u16(out, 0);  // reserved
  put_u16(out, 1);  // an icon, not a cursor
  put_u16(out, PROGRAM_ICON_SIZES.size());
  std::uint32_t offset = ICO_HEADER_BYTES + ICO_ENTRY_BYTES * PROGRAM_ICON_SIZES.size();
  for (const std::int32_t size : PROGRAM_ICON_SIZES) {
    // A width or height of 256 is written as 0.
    put_u8(out, static_cast<std::uint32_t>(size) & 0xff);
    put_u8(out, static_cast<std::uint32_t>(size) & 0xff);
    put_u8(out, 0);    // no palette
    put_u8(out, 0);    // reserved
    put_u16(out, 1);   // planes
    put_u16(out, 32);  // bits per pixel
    put_u32(out, ico_image_bytes(size));
    put_u32(out, offset);
    offset += ico_image_bytes(size);
  }
  for (const std::int32_t size : PROGRAM_ICON_SIZES) put_image(out, size);
  return out;
}

}  // namespace korvel::tools
