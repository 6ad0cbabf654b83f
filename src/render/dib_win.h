// The 32-bit DIB sections the program draws into or reads from: rows from the top, one BGRA
// word a pixel, made for the screen's device context.
#pragma once

#include <windows.h>

#include <cstdint>

namespace korvel {

struct TopDownDib {
  HBITMAP bitmap = nullptr;        // null when it could not be made; the caller holds it (UniqueBitmap)
  std::uint32_t* bits = nullptr;   // width × height words, null with the bitmap
};

TopDownDib create_top_down_dib(std::int32_t width, std::int32_t height);

}  // namespace korvel
