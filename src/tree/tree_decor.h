// A tree's decorations, drawn after its tiers in this order: the garland, the lights, the
// ornaments and the topper. Each is placed from the tree's decoration layout, moves with the sway
// of its tier, swings by the angles the frame step keeps in the Tree and pops in while the tree
// grows. The lights' brightness follows the tree's pattern over the World's clock.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "draw/draw.h"
#include "tree/tree.h"
#include "tree/tree_draw.h"

namespace korvel {

// Everything one tree's decorations are drawn from.
struct TreeDecor {
  const TreePlacement& placement;
  const TreeSpec& spec;
  const Tree& tree;            // sway, swing angles, reduced motion
  const DecorLayout& layout;   // computed for this placement, spec and scale
  double time = 0;             // s, the World's clock
  float scale = 1;             // sc, the DPI scale
  const TreeGrowth& growth;    // the pop-in
};

// The swag's points Q_0 ... Q_segments: the straight line between its ends, sagging by up to
// `sag` px along the direction tilted by `tilt` rad from straight down (no sway).
std::vector<Vec2> sag_curve(const Swag& swag, std::size_t segments, float tilt);

// The polyline moved by d along its normals (positive d below a left-to-right line).
std::vector<Vec2> offset_polyline(std::span<const Vec2> points, float d);

// A band of half width w around the polyline moved by o: one 4-point polygon per segment.
// Nothing when the colour does not show.
void band_strip(DrawList& dl, std::span<const Vec2> points, float w, float o, Color colour);

// A ribbon bow of size c hanging from (x, y): two loops, two tails and the knot.
void draw_bow(DrawList& dl, float x, float y, float c);

// The brightness of one light (0.35 to 1) at time t: u1 and u3 its hash values, tier its tier,
// q its chase position 0..1 along the tier. Breathe always breathes, slower (8 s) with reduced
// motion; every other pattern holds still at 1 with reduced motion.
float light_brightness(LightPattern pattern, bool reduce_motion, double t, float u1, float u3, std::size_t tier,
                       float q);

void draw_garland(DrawList& dl, const TreeDecor& d);
void draw_lights(DrawList& dl, const TreeDecor& d);
void draw_ornaments(DrawList& dl, const TreeDecor& d);
void draw_topper(DrawList& dl, const TreeDecor& d);

// The four in their order.
void draw_decorations(DrawList& dl, const TreeDecor& d);

}  // namespace korvel
