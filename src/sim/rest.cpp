/*
 * Looks for one sign of motion after another and stops at the first, so the column-by-column pile
 * scan runs only in an otherwise still World.
 */
#include "sim/rest.h"

#include <algorithm>

#include "sim/icicles.h"
#include "sim/relax.h"
#include "sim/sim.h"
#include "sim/sweep.h"
#include "sim/wind.h"

namespace korvel {

namespace {

// A removed tree counts until its progress is down to 0.
bool tree_in_motion(const Tree& t) { return tree_shown(t) || (t.removed && t.progress > 0); }

}  // namespace

bool world_at_rest(const World& world) {
  if (!world.particles.empty() || !world.splats.empty()) return false;
  if (!world.figures.empty() || !world.figure_groups.empty() || world.held) return false;
  if (world.held_tree.held_tree_item != -1 || world.tree_drop.index != -1) return false;
  if (std::any_of(world.trees.begin(), world.trees.end(), tree_in_motion)) return false;
  if (world.melt || gust_lifts_snow(world) || cursor_sweeps(world)) return false;
  // piles_settled ignores the relax clock, so a frame owed no passes still reports a steep pile.
  return piles_settled(world) && icicles_at_rest(world);
}

}  // namespace korvel
