// The overlay order's Windows half: the program's own top-level windows read in Z order for
// overlay_order.h, and the overlays put where it says.
#pragma once

#include "render/renderer_win.h"

namespace korvel {

// On top of the topmost band, below the program's own menus and pop-ups there, each overlay
// right after the one before so that they keep their order.
void put_overlays_on_top(const Renderer& renderer);

}  // namespace korvel
