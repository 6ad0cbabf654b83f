#include "shell/overlay_order_win.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "core/window_queries_win.h"
#include "ui/intro_win.h"
#include "shell/overlay_order.h"

namespace korvel {
namespace {

// The top-level windows of this process in Z order, topmost first.
std::vector<OwnWindow> own_windows(const std::vector<HWND>& overlays) {
  struct Search {
    const std::vector<HWND>& overlays;
    std::vector<HWND> under_snow;
    std::vector<OwnWindow> found;
  } search{overlays, intro_windows_under_snow(), {}};
  EnumWindows(
      [](HWND h, LPARAM param) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(param);
        if (!owned_by_this_process(h)) return TRUE;
        const auto listed = [h](const std::vector<HWND>& list) { return std::find(list.begin(), list.end(), h) != list.end(); };
        OwnWindow w;
        w.id = handle_id(h);
        w.visible = IsWindowVisible(h);
        w.topmost = (GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        w.overlay = listed(s.overlays);
        w.under_snow = listed(s.under_snow);
        s.found.push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

void put_overlays_on_top(const Renderer& r) {
  const std::vector<HWND> overlays = renderer_windows(r);
  const std::optional<std::uint64_t> below = overlays_go_below(own_windows(overlays));
  HWND after = below ? window_of(*below) : HWND_TOPMOST;
  for (HWND w : overlays) {
    SetWindowPos(w, after, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    if (below) after = w;
  }
}

}  // namespace korvel
