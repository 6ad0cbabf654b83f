#include "shell/overlay_order.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace korvel {
namespace {

OwnWindow window(std::uint64_t id, bool visible, bool topmost) { return {id, visible, topmost, false, false}; }
OwnWindow overlay(std::uint64_t id) { return {id, true, true, true, false}; }
OwnWindow under_snow(std::uint64_t id) { return {id, true, true, false, true}; }

// The overlays go below the lowest of the program's own shown windows in the topmost band, so
// that none of its menus and pop-ups ends up under the snow, wherever the overlays stand now;
// ordinary and hidden windows and the intro's windows do not count.
TEST(OverlayOrder, BelowTheLowestOwnTopmostWindowElseOnTop) {
  struct Case {
    const char* what;
    std::vector<OwnWindow> z_order;
    std::optional<std::uint64_t> below;
  };
  const Case cases[] = {
      {"only the overlays and the hidden tray window", {overlay(1), overlay(2), window(3, false, false)}, std::nullopt},
      {"the tree edit menu above the overlays", {window(9, true, true), overlay(1), overlay(2)}, 9},
      {"the menu already under the overlays", {overlay(1), window(9, true, true), overlay(2)}, 9},
      {"a menu and a drop-down list", {window(8, true, true), overlay(1), window(9, true, true)}, 9},
      {"the settings window, an ordinary window", {overlay(1), window(5, true, false)}, std::nullopt},
      {"a menu window kept hidden between openings", {window(9, false, true), overlay(1)}, std::nullopt},
      {"the intro's dimming and wizard", {overlay(1), under_snow(6), under_snow(7)}, std::nullopt},
      {"a menu over the intro", {window(9, true, true), overlay(1), under_snow(6)}, 9},
      {"no windows at all", {}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(overlays_go_below(c.z_order), c.below) << c.what;
}

}  // namespace
}  // namespace korvel
