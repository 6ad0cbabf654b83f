#include "ui/window_snapshot_win.h"

#include <vector>

#include <fmt/format.h>

#include "core/handles_win.h"
#include "core/i18n.h"
#include "core/log.h"
#include "core/os.h"
#include "core/png.h"
#include "core/text.h"
#include "core/window_queries_win.h"
#include "render/dib_win.h"

namespace korvel {
namespace {

// The window rectangle and the frame the window manager draws (the window rectangle where the
// window manager cannot tell).
std::optional<SnapshotCrop> window_crop(HWND window, RECT& bounds) {
  if (!GetWindowRect(window, &bounds)) return std::nullopt;
  return snapshot_crop(to_rect(bounds), frame_bounds(window).value_or(to_rect(bounds)));
}

// A top-down 32-bit DIB section selected into a memory DC, released with the scope.
class Canvas {
 public:
  Canvas(std::int32_t w, std::int32_t h) : Canvas(create_top_down_dib(w, h), w, h) {}
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  bool ok() const { return selected_.held() && bits_ != nullptr; }
  HDC dc() const { return dc_.get(); }
  std::span<const std::uint32_t> pixels() const {
    GdiFlush();
    return {static_cast<const std::uint32_t*>(bits_), count_};
  }

 private:
  Canvas(const TopDownDib& dib, std::int32_t w, std::int32_t h)
      : bitmap_(dib.bitmap),
        bits_(dib.bits),
        dc_(CreateCompatibleDC(nullptr)),
        selected_(dc_.get(), bitmap_.get()),
        count_(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {}

  // Dropped in the reverse order: the bitmap is selected out, then the context and the bitmap go.
  UniqueBitmap bitmap_;
  void* bits_ = nullptr;
  UniqueDc dc_;
  SelectedObject selected_;
  std::size_t count_ = 0;
};

}  // namespace

std::optional<Snapshot> snapshot_window(HWND window) {
  RECT bounds{};
  const std::optional<SnapshotCrop> crop = window_crop(window, bounds);
  if (!crop) return std::nullopt;
  const std::int32_t w = bounds.right - bounds.left;
  Canvas canvas(w, bounds.bottom - bounds.top);
  if (!canvas.ok()) return std::nullopt;
  const BOOL printed = PrintWindow(window, canvas.dc(), PW_RENDERFULLCONTENT);
  Snapshot s = crop_opaque(canvas.pixels(), w, *crop);
  if (!printed) return std::nullopt;
  return s;
}

std::optional<Snapshot> snapshot_window_on_screen(HWND window) {
  RECT bounds{};
  const std::optional<SnapshotCrop> crop = window_crop(window, bounds);
  if (!crop) return std::nullopt;
  const std::int32_t w = bounds.right - bounds.left;
  const std::int32_t h = bounds.bottom - bounds.top;
  Canvas canvas(w, h);
  if (!canvas.ok()) return std::nullopt;
  const BOOL copied = BitBlt(canvas.dc(), 0, 0, w, h, ScreenDc().get(), bounds.left, bounds.top, SRCCOPY);
  if (!copied) return std::nullopt;
  return crop_opaque(canvas.pixels(), w, *crop);
}

std::uint32_t write_picture(const std::filesystem::path& path, std::span<const std::uint8_t> png) {
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  const std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
  const bool written = os::write_file(tmp, bytes);
  const std::uint32_t error = written ? os::rename_replace(tmp, path) : GetLastError();
  if (written && error == 0) return 0;
  // A write cut short (a full disk) leaves no piece of a picture behind either.
  DeleteFileW(tmp.c_str());
  // A folder that does not exist is the usual cause when the system says nothing more.
  return error != 0 ? error : ERROR_PATH_NOT_FOUND;
}

bool save_window_png(HWND window, const std::filesystem::path& path, std::string_view label) {
  const UINT dpi = GetDpiForWindow(window);
  const std::optional<Snapshot> shot = snapshot_window(window);
  if (!shot) {
    log_line(fmt::format("settings-shot: {}: PrintWindow failed", label));
    return false;
  }
  const bool blank = snapshot_blank(*shot);
  const std::vector<std::uint8_t> png = encode_png(shot->pixels, shot->width, shot->height);
  const std::string shown = path_text(path);
  if (const std::uint32_t error = write_picture(path, png)) {
    log_line(fmt::format("settings-shot: can't write {}: {}", shown, os::error_text(error)));
    return false;
  }
  log_line(snapshot_line(label, shown, *shot, dpi, lang_code(ui_language()), blank));
  return true;
}

}  // namespace korvel
