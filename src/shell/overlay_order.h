// Where the overlays go in the Z order when the frame step puts them on top again (once a
// second): at the top of the topmost band, but never above a window of the program's own that
// lies in that band, such as the tree edit menu, the tray menu or a drop-down list of the
// settings window, which frames keep running under. HWND_TOPMOST would put the snow over them,
// and the tree over its own menu. The intro's dimming windows and the wizard it fades in stay
// under the snow, as the intro wants them. overlay_order_win.cpp gathers the program's windows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace korvel {

// One top-level window of this process, in Z order (topmost first).
struct OwnWindow {
  std::uint64_t id = 0;   // the window handle
  bool visible = false;   // IsWindowVisible
  bool topmost = false;   // WS_EX_TOPMOST
  bool overlay = false;   // one of the snow's overlay windows
  bool under_snow = false;  // one of the intro's windows, which the snow stays above
};

// The window that the overlays go right below: the lowest visible topmost window of the list
// that is neither an overlay nor under the snow. None: the top of the topmost band.
std::optional<std::uint64_t> overlays_go_below(std::span<const OwnWindow> z_order);

}  // namespace korvel
