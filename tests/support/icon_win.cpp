/*
 * Measures an icon and draws it over a plain background, so that tests can compare the resulting
 * pixels. Both functions release the GDI objects they create; the icon stays the caller's.
 */
#include "support/icon_win.h"

#include <algorithm>

#include "render/dib_win.h"

namespace korvel::test {

SIZE icon_size(HICON icon) {
  ICONINFO info{};
  // GetIconInfo hands over copies of the bitmaps, which must be deleted here.
  if (icon == nullptr || !GetIconInfo(icon, &info)) return {0, 0};
  BITMAP bm{};
  const HBITMAP colour = info.hbmColor != nullptr ? info.hbmColor : info.hbmMask;
  const bool read = GetObjectW(colour, sizeof(bm), &bm) != 0;
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  if (!read) return {0, 0};
  // A colourless icon stacks its AND and XOR masks in one bitmap of twice the height.
  return {bm.bmWidth, info.hbmColor != nullptr ? bm.bmHeight : bm.bmHeight / 2};
}

std::vector<std::uint32_t> icon_over(HICON icon, std::uint32_t background) {
  const SIZE size = icon_size(icon);
  if (size.cx <= 0 || size.cy <= 0) return {};
  const TopDownDib dib = create_top_down_dib(size.cx, size.cy);
  if (dib.bitmap == nullptr) return {};
  const std::size_t n = static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy);
  std::fill(dib.bits, dib.bits + n, background);
  const HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, dib.bitmap);
  DrawIconEx(dc, 0, 0, icon, size.cx, size.cy, 0, nullptr, DI_NORMAL);
  // GDI may still hold the drawing back, so it is flushed before the bits are read directly.
  GdiFlush();
  std::vector<std::uint32_t> px(dib.bits, dib.bits + n);
  // Drops the top byte, so 0xFF112233 compares as 0x112233.
  for (std::uint32_t& p : px) p &= 0xFFFFFFu;
  // A bitmap can't be deleted while it is selected into a device context.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(dib.bitmap);
  return px;
}

}  // namespace korvel::test
