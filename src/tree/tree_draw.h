// Drawing one decorated tree into the frame's draw list: the trunk or the pot, the tiers of its
// style, then its decorations (tree_decor.h), with the grow-in animation or, with reduced
// motion, a fade. Drawing reads the Tree and changes nothing, so the same tree drawn twice gives
// the same commands.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "draw/draw.h"
#include "tree/tree.h"

namespace korvel {

// Where the commands of one piece of a drawing begin, to transform them afterwards.
struct DrawMark {
  std::size_t cmd = 0;    // index into cmds
  std::size_t point = 0;  // index into points
};

inline DrawMark draw_mark(const DrawList& dl) { return {dl.cmds.size(), dl.points.size()}; }

// How one tier is scaled while the tree grows in: by s about (px, by), the pivot then moved to
// (px, nb). The identity is s = 1 with nb = by.
struct TierGrowth {
  float s = 1;   // scale
  float px = 0;  // pivot x: the tree's centre plus the tier's sway
  float by = 0;  // the tier's base line (its tier box's base y)
  float nb = 0;  // where that base line is drawn, resting on the scaled tiers below
};

// The grow-in state of one call of draw_tree.
struct TreeGrowth {
  bool animating = false;  // progress below 1 without reduced motion: shapes are scaled
  float ease_decor = 1;    // e_a, the garland, lights and ornaments
  float ease_topper = 1;   // e_b, the topper
  std::array<TierGrowth, MAX_TIERS> tiers{};  // 0 = top tier
};

// A 3-point polygon, when its colour shows.
void emit_triangle(DrawList& dl, Vec2 a, Vec2 b, Vec2 c, Color colour);

// 1 + 2.70158 (x - 1)^3 + 1.70158 (x - 1)^2 for x in 0..1: 0 at 0, 1 at 1, above 1 near 0.6.
float ease_out_back(float x);

// A shade f of a colour: each channel times f, rounded half away from zero, clamped to 0..255.
Color shade(Color base, float f);

// The needle base colour of a tree.
Color needle_color(Needles needles);

// The horizontal sway of a tier, 0 for a tier the record has no entry for.
float tier_sway_of(const Tree& tree, std::size_t tier);

// The grow-in state for a tree of this placement, settings and progress.
TreeGrowth tree_growth(const TreePlacement& placement, const TreeSpec& spec, const Tree& tree);

// Transforms everything appended since the mark: p -> p s + (ox, oy), radii and widths times s.
// At s <= 0.001 those commands and points are removed instead.
void scale_commands(DrawList& dl, std::size_t first_cmd, std::size_t first_point, float ox, float oy, float s);

// Scales what was appended since the mark by `ease` about `anchor`, then by the tier's growth;
// nothing while not animating.
void pop_in(DrawList& dl, DrawMark mark, const TreeGrowth& growth, std::size_t tier, float ease, Vec2 anchor);

// The trunk from the lowest ledge's top down to the ground, its right half shaded.
void draw_trunk(DrawList& dl, const TreePlacement& placement);

// A fir tier layer: a triangle (apex, left corner, right corner) with its base pulled in, barbs
// along its sides when asked, and a fringe of `teeth` teeth, all moved by (ox, oy).
void tier_body(DrawList& dl, std::span<const Vec2, 3> points, int teeth, bool barbs, std::uint64_t seed, float ox,
               float oy, Color colour);

// Appends one tree's commands. Nothing when the tree's progress is not above 0 or the placement
// has no tiers or no height. `time` is the World's clock in s, `scale` its DPI scale.
void draw_tree(DrawList& dl, const TreePlacement& placement, const TreeSpec& spec, double time, float scale,
               const Tree& tree);

}  // namespace korvel
