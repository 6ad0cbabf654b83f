/*
 * Wraps Win32 queries so that callers get plain records, UTF-8 text and empty results instead of
 * error codes. Nothing is cached: each call asks the system afresh, so two successive calls can
 * disagree. Window text passes through UTF-16 in both directions, using the conversions of
 * core/text.h.
 */
#include "core/window_queries_win.h"

#include <dwmapi.h>

#include <algorithm>
#include <string_view>

#include "core/text.h"
#include "core/text_win.h"

namespace korvel {
namespace {

// GetAsyncKeyState's bit for a key that is down now.
constexpr SHORT KEY_DOWN = static_cast<SHORT>(0x8000);
constexpr int CLASS_NAME_UNITS = 128;

}  // namespace

std::uint64_t handle_id(HWND window) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(window)); }

HWND window_of(std::uint64_t id) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id)); }

Rect to_rect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

bool key_down(int key) { return (GetAsyncKeyState(key) & KEY_DOWN) != 0; }

std::optional<Rect> frame_bounds(HWND window) {
  RECT r{};
  if (SUCCEEDED(DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &r, sizeof(r)))) return to_rect(r);
  if (GetWindowRect(window, &r)) return to_rect(r);
  return std::nullopt;
}

std::optional<std::string> class_name_of(HWND window) {
  wchar_t buf[CLASS_NAME_UNITS];
  const int n = GetClassNameW(window, buf, CLASS_NAME_UNITS);
  if (n <= 0) return std::nullopt;
  return narrow(std::u16string_view(reinterpret_cast<const char16_t*>(buf), static_cast<std::size_t>(n)));
}

std::optional<Rect> monitor_rect(HMONITOR monitor) {
  MONITORINFO info{};
  // Must be set before the call, since GetMonitorInfoW tells by it which structure it was given.
  info.cbSize = sizeof(info);
  if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) return std::nullopt;
  return to_rect(info.rcMonitor);
}

std::optional<POINT> cursor_position() {
  POINT p{};
  if (!GetCursorPos(&p)) return std::nullopt;
  return p;
}

std::u16string window_text_utf16(HWND window) {
  const int n = GetWindowTextLengthW(window);
  if (n <= 0) return {};
  // The extra unit is for the terminator that GetWindowTextW writes. The text may change between
  // the two calls, so the buffer is then cut to the count actually copied.
  std::u16string buf(static_cast<std::size_t>(n) + 1, u'\0');
  const int got = GetWindowTextW(window, reinterpret_cast<wchar_t*>(buf.data()), n + 1);
  buf.resize(static_cast<std::size_t>(std::max(got, 0)));
  return buf;
}

std::string window_text(HWND window) { return narrow(window_text_utf16(window)); }

// The temporary from wide() lives until the end of the full expression, so the pointer stays valid
// during the call.
void set_window_text(HWND window, std::string_view text) { SetWindowTextW(window, wchars(wide(text))); }

bool owned_by_this_process(HWND window) {
  // A failed lookup leaves 0 here, which is not this process's id, so the answer is then false.
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  return pid == GetCurrentProcessId();
}

bool high_contrast_on() {
  HIGHCONTRASTW hc{};
  hc.cbSize = sizeof(hc);
  return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(hc), &hc, 0) && (hc.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

bool client_animations_off() {
  BOOL on = TRUE;
  return SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &on, 0) && !on;
}

}  // namespace korvel
