#include "shell/overlay_order.h"

namespace korvel {

std::optional<std::uint64_t> overlays_go_below(std::span<const OwnWindow> z_order) {
  std::optional<std::uint64_t> lowest;
  for (const OwnWindow& w : z_order) {
    if (w.visible && w.topmost && !w.overlay && !w.under_snow) lowest = w.id;
  }
  return lowest;
}

}  // namespace korvel
