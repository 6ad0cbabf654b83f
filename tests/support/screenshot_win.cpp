/*
 * Copies rows of the primary screen into a memory bitmap with GDI and reads them out as 32-bit
 * pixels.
 */
#include "support/screenshot_win.h"

#include <windows.h>

#include <algorithm>

namespace korvel::test {

Screenshot take_screenshot() { return take_screenshot_rows(0, GetSystemMetrics(SM_CYSCREEN)); }

Screenshot take_screenshot_rows(std::int32_t top, std::int32_t bottom) {
  Screenshot s;
  const std::int32_t screen_height = GetSystemMetrics(SM_CYSCREEN);
  top = std::clamp<std::int32_t>(top, 0, screen_height);
  s.width = GetSystemMetrics(SM_CXSCREEN);
  // The bottom is never taken above the top, so a reversed range gives no rows. On a 1080 px
  // screen, rows 1000 to 2000 give a height of 80.
  s.height = std::clamp<std::int32_t>(bottom, top, screen_height) - top;
  s.px.resize(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height));
  if (s.px.empty()) return s;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, s.width, s.height);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, s.width, s.height, screen, 0, top, SRCCOPY);
  // GetDIBits requires that the bitmap is not selected into a device context.
  SelectObject(mem, old);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = s.width;
  // A negative height asks for the rows from the top down.
  bi.bmiHeader.biHeight = -s.height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  GetDIBits(mem, bmp, 0, static_cast<UINT>(s.height), s.px.data(), &bi, DIB_RGB_COLORS);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return s;
}

}  // namespace korvel::test
