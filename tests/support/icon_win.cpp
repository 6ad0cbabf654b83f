#include "support/icon_win.h"

namespace korvel::test {

SIZE icon_size(HICON icon) {
  ICONINFO info{};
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
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = size.cx;
  bi.bmiHeader.biHeight = -size.cy;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HDC dc = CreateCompatibleDC(nullptr);
  const HBITMAP dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::vector<std::uint32_t> px;
  if (dib != nullptr && bits != nullptr) {
    const HGDIOBJ old = SelectObject(dc, dib);
    const std::size_t n = static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy);
    auto* words = static_cast<std::uint32_t*>(bits);
    for (std::size_t i = 0; i < n; ++i) words[i] = background;
    DrawIconEx(dc, 0, 0, icon, size.cx, size.cy, 0, nullptr, DI_NORMAL);
    GdiFlush();
    px.assign(words, words + n);
    for (std::uint32_t& p : px) p &= 0xFFFFFFu;
    SelectObject(dc, old);
  }
  if (dib != nullptr) DeleteObject(dib);
  DeleteDC(dc);
  return px;
}

}  // namespace korvel::test
