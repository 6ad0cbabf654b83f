/*
 * Asks GDI for a DIB section and returns the bitmap together with the address of its pixels.
 */
#include "render/dib_win.h"

#include "core/handles_win.h"

namespace korvel {

TopDownDib create_top_down_dib(std::int32_t width, std::int32_t height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  UniqueBitmap bitmap(CreateDIBSection(ScreenDc().get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  // On failure the wrapper deletes any bitmap that was made; on success release() passes ownership
  // to the caller.
  if (bitmap == nullptr || bits == nullptr) return {};
  return {bitmap.release(), static_cast<std::uint32_t*>(bits)};
}

}  // namespace korvel
