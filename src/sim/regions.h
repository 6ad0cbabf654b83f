// Where a press belongs to the program: the grab regions rebuilt at the end of every step
// (scoopable snow, figures, visible trees) that the shell hands to the mouse hook, the
// rectangles of the tree being edited, and the hit tests the shell runs on a press.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry.h"

namespace korvel {

struct World;

// The parts of a not covered by b, in the order top, bottom, left, right (0 to 4 pieces).
std::vector<Rect> subtract_rect(const Rect& a, const Rect& b);
// The same pieces appended to `out`.
void subtract_rect(const Rect& a, const Rect& b, std::vector<Rect>& out);

// Working lists of the grab regions, kept in the World so that warm frames allocate nothing.
struct RegionScratch {
  std::vector<Rect> pieces, next;  // a rectangle's pieces while windows are cut out of it
  std::vector<Vec2> outline;       // a tree tier's outline
  std::vector<float> shares;       // a scoop's share of each column within its reach, this frame
  std::vector<float> padded;       // a run's column heights with a reach of zeros at each end
  std::vector<float> totals, tops; // per column of a run: the snow a scoop there gathers, the highest column
};

// Which edit handle of a tree rectangle a point is on.
struct HandleHit {
  enum class Kind : std::uint8_t { LeftHandle, RightHandle, Body, Miss };
  Kind kind = Kind::Miss;
  float offset = 0;  // Body: x minus the rectangle's horizontal centre
  friend bool operator==(const HandleHit&, const HandleHit&) = default;
};

// The circles of radius `radius` around the top corners, then the rectangle itself.
HandleHit point_in_capsule(const Rect& rect, float x, float y, float radius);

// The rectangles of the tree being edited (the front-most live one), grown by ceil(12 s), less
// every window; empty when that tree is off, unplaced, covered or meets a paused monitor.
std::vector<Rect> tree_grab_rects(const World& world);

// The front-most shown tree under the point, outside every window: brought to the front of the
// live trees and recorded in `picked_tree`. False when no tree was hit.
bool pick_tree(World& world, float x, float y);

// The last phase of the step: rebuilds `grab_regions` and drops those on paused monitors.
void rebuild_grab_regions(World& world);

// Removes all snow and lets go of what the cursor holds; the wind, the clock, the generator,
// the trees and the piles themselves stay.
void clear_snow(World& world);

}  // namespace korvel
