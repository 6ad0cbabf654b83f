/*
 * Lists one frame's top-level windows: scan_desktop collects the handles to leave out, puts them
 * with the monitors and the verdict cache into a ScanContext, and EnumWindows passes each window
 * through scan_window_proc to scan_window. The cache belongs to the Overlay, so verdicts outlive a
 * scan until age_window_verdicts clears them.
 */
#include "shell/desktop_scan_win.h"

#include <windows.h>
#include <dwmapi.h>

#include <chrono>

#include "core/window_queries_win.h"
#include "ui/intro_win.h"
#include "shell/desktop_scan.h"

namespace korvel {
namespace {

constexpr auto VERDICTS_KEPT = std::chrono::seconds(5);
constexpr std::size_t SCAN_ROOM = 64;

class SystemWindowProbe final : public WindowProbe {
 public:
  explicit SystemWindowProbe(HWND h) : h_(h) {}
  bool visible() override { return IsWindowVisible(h_); }
  bool iconic() override { return IsIconic(h_); }
  std::uint32_t ex_style() override { return static_cast<std::uint32_t>(GetWindowLongW(h_, GWL_EXSTYLE)); }
  std::int32_t title_length() override { return GetWindowTextLengthW(h_); }
  std::optional<std::string> class_name() override { return class_name_of(h_); }
  bool cloaked() override {
    DWORD cloaked = 0;
    // A failed query counts as not cloaked, so it does not by itself hide a window from the scan.
    return SUCCEEDED(DwmGetWindowAttribute(h_, DWMWA_CLOAKED, &cloaked, sizeof(cloaked))) && cloaked != 0;
  }
  std::optional<Rect> frame() override { return frame_bounds(h_); }
  bool zoomed() override { return IsZoomed(h_); }

 private:
  HWND h_;
};

BOOL CALLBACK scan_window_proc(HWND h, LPARAM param) {
  SystemWindowProbe probe(h);
  scan_window(handle_id(h), probe, *reinterpret_cast<ScanContext*>(param));
  return TRUE;
}

}  // namespace

std::vector<DesktopWindow> scan_desktop(Overlay& o) {
  std::vector<std::uint64_t> own;
  for (HWND w : renderer_windows(o.renderer)) own.push_back(handle_id(w));
  own.push_back(handle_id(o.tray_window.get()));
  // No snow settles on the intro's dimming, nor on the wizard before it fades in.
  for (HWND w : intro_scan_exclusions()) own.push_back(handle_id(w));
  std::vector<DesktopWindow> out;
  out.reserve(SCAN_ROOM);
  // Points at the locals `own` and `out`, which works because EnumWindows makes all its callbacks
  // before it returns.
  ScanContext context{&out, own, o.monitors, &o.window_verdicts};
  EnumWindows(scan_window_proc, reinterpret_cast<LPARAM>(&context));
  return out;
}

void age_window_verdicts(Overlay& o, Clock::time_point now) {
  // The cache goes as a whole, whatever the age of a single verdict: cleared at 10 s, it stays at
  // 14.9 s and goes at 15 s.
  if (now - o.verdicts_cleared_at < VERDICTS_KEPT) return;
  o.verdicts_cleared_at = now;
  o.window_verdicts.clear();
}

}  // namespace korvel
