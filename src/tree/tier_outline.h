// The shape of one tier of a tree, shared by the drawing, the hit tests and the decoration
// layout: its twelve key points and its outline polygon for each style. Tier 0 is the top one.
#pragma once

#include <cstddef>
#include <vector>

#include "core/geometry.h"
#include "tree/tree.h"

namespace korvel {

// The values every tier computation starts from, read off a placement.
struct TierFrame {
  float l = 0, r = 0, t = 0, b = 0;  // the tree rectangle
  float h = 0;                       // tree height, b - t
  float cx = 0;                      // horizontal centre
  float ledge_top = 0;               // lt of this tier's ledge
  float ledge_bottom = 0;            // lb, the tier's lower line
  float apex = 0;                    // a, the tier's apex height
  float half_width = 0;              // hw, half the tier's width at its base
};

// Tier must be below placement.ledges.size().
TierFrame tier_frame(const TreePlacement& placement, TreeStyle style, Topper topper, std::size_t tier);

TierBox tier_box(const TreePlacement& placement, TreeStyle style, Topper topper, std::size_t tier);

// Convex and clockwise on the screen: 7 points for fir, 3 for nordic, 5 for storybook.
std::vector<Vec2> tier_outline(const TreePlacement& placement, TreeStyle style, Topper topper, std::size_t tier);
// The same outline into `out`, whose storage is kept (for callers that run every frame).
void tier_outline(const TreePlacement& placement, TreeStyle style, Topper topper, std::size_t tier,
                  std::vector<Vec2>& out);

// True when the point lies inside or on the convex outline: every edge's non-zero cross product
// has the same sign. An outline that has shrunk to a point or a line holds nothing.
bool point_in_outline(const std::vector<Vec2>& outline, Vec2 p);

}  // namespace korvel
