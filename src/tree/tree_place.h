// A tree's rectangles on the screen: its bounding rectangle, its trunk and one thin ledge per
// tier, from its settings, the work area it stands in and the ground line under it.
#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "tree/tree.h"

namespace korvel {

// Tiers of a style: 5 for fir, 4 for nordic and storybook.
std::size_t tree_tier_count(TreeStyle style);

// Round half away from zero, then to a 32-bit integer saturated at its limits, NaN as 0.
std::int32_t round_px(float v);

// Pure; degenerate inputs (an area without height, a share that rounds to nothing) give empty
// or zero-width rectangles, which draw nothing.
TreePlacement place_tree(const TreeSpec& spec, const Rect& area, std::int32_t base_y);

}  // namespace korvel
