// The held tree of the tree edit mode following the cursor, moved along the ground or resized by
// a top corner, with the snap rules for its height and its place, and the trees a settings change
// dropped placed again before the presses. Plain functions over the World; the frame calls them
// at their places.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/geometry.h"
#include "sim/sim.h"
#include "tree/tree.h"

namespace korvel {

// Places again, where they last stood, the shown trees whose settings change dropped their
// placement in this frame's sync: the presses come before this frame's placement, and a press
// right after a menu choice would otherwise find no tree and end the tree edit mode. A tree
// never placed is left to the placement.
void place_changed_trees(World& world);

// A dragged height share: clamped to 0.12 .. 0.6, then 0.18, 0.26 or 0.36 when within 0.012 of
// one of them (NaN keeps the medium size).
float snap_tree_height(float h);

// Where a tree of the spec's height whose centre is at x (px) stands in the area: Left or Right
// when its left edge lies within 1 % of the area's width of where that corner puts it, else At
// the centre's fraction of the width. The centre is first kept inside the area so the whole tree
// stays on the monitor; an area narrower than the tree centres it.
TreePlace snap_tree_place(const TreeSpec& spec, const Rect& area, std::int32_t base_y, float centre_x);

// Moves or resizes the held tree (the front-most live tree) after the cursor. The hold ends
// when that tree is gone or off, and is let go (release_held) when the cursor cannot be read or
// a window other than the stand window would hide the whole tree at its place or at the new
// one. A change of place or height goes into the tree's spec and drops its placement, so that
// it is placed again this frame. A release noted by let_go_of_tree_at moves the tree to the
// release point first and lets it go there.
void follow_held_tree(World& world, std::optional<Vec2> cursor, std::span<const DesktopWindow> windows,
                      std::optional<std::uint64_t> stand_window);

// The button came up at `point` while a tree is held: the next follow drops it there, however
// long ago that frame saw the cursor.
void let_go_of_tree_at(World& world, Vec2 point);

}  // namespace korvel
