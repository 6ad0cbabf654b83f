// What the cursor carries: a figure, or a tree being dragged or resized in tree edit mode, and a
// tree that was let go and waits for the frame step to store it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/geometry.h"
#include "tree/tree.h"

namespace korvel {

// One point of the held ball's recent path.
struct PathSample {
  double t = 0;       // World time, s
  float x = 0, y = 0; // the ball's centre after that frame's move, px
  friend bool operator==(const PathSample&, const PathSample&) = default;
};

// The figure the cursor carries.
struct HeldFigure {
  std::vector<PathSample> path;  // the samples of the last 0.08 s
  Vec2 grab_offset;              // ball centre minus cursor at the grab; shrinks while held
  std::uint32_t figure_id = 0;   // the held Figure
  friend bool operator==(const HeldFigure&, const HeldFigure&) = default;
};

// A tree being dragged or resized.
struct HeldTree {
  std::uint8_t handle = 0;          // 1: the hold grabbed a corner handle (a resize), 0: a drag
  std::uint8_t corner = 0;          // which top corner: 0 left, 1 right
  Vec2 offset;                      // the cursor from the grabbed point, px
  std::int32_t held_tree_item = -1; // configuration index of the held tree; -1 none
  std::size_t captured_index = 0;   // the tree's configuration index when the hold began
  TreeSpec captured_spec;           // its settings then, to tell whether the hold changed it
  // The button came up before a frame followed the cursor there: the frame moves the tree to
  // this point first and lets it go there, so a quick or slow-frame drag drops where it ended.
  std::optional<Vec2> release_at;
  friend bool operator==(const HeldTree&, const HeldTree&) = default;
};

// A tree let go after a drag or resize; the frame step stores it and sets the index to -1.
struct TreeDrop {
  std::int32_t index = -1;  // configuration index; -1 none
  TreeSpec spec;            // the tree's settings with its new place and size
  friend bool operator==(const TreeDrop&, const TreeDrop&) = default;
};

}  // namespace korvel
