// The trees of the World: rebuilding the list from a configuration so that unchanged trees keep
// their animation state, and what the frame step keeps up to date on every record each frame
// (appearance, placement on the first monitor's ground, the cover flag). UI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/geometry.h"
#include "sim/sim.h"
#include "tree/tree.h"
#include "tree/tree_config.h"

namespace korvel {

// A new record for a configured tree, every other field at its first value.
Tree new_tree(std::size_t config_index, const TreeSpec& spec, float progress, bool reduce_motion);

// Rebuilds world.trees from a configuration of 1 to MAX_TREES trees whose order names every
// index once. The first call, and any call that switches the trees on or off, rebuilds them
// wholesale; otherwise records are matched to the new trees by index and settings, a removed
// record with equal settings is revived, and records without a tree shrink out.
void sync_trees(World& world, const TreeConfig& config, std::optional<std::size_t> grow_in);

// At start-up: the configuration from TREES, every tree fully grown.
void start_trees(World& world);

// The system's client-area animations setting: into the World and every tree's reduce_motion.
void set_animations_off(World& world, bool off);

// Grow-in over 0.7 s and shrink-out (0.2 s with reduced motion); drops removed trees that have
// shrunk away. dt is the frame time in s.
void keep_tree_appearance(World& world, float dt);

// Places the trees in the work area of the first monitor on the first ground pile's base line
// (lifted onto the top of the window to ignore, when one is named and stands under a shown tree)
// and sets each placed tree's cover flag from the frame's windows.
void keep_tree_placement(World& world, const std::vector<Monitor>& monitors,
                         const std::vector<DesktopWindow>& windows, std::optional<std::uint64_t> ignore_window);

}  // namespace korvel
