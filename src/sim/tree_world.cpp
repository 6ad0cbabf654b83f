/*
 * Keeps world.trees in line with the configuration and updates the progress, placement and cover
 * flag of its records. sync_trees builds the list in the configuration's order and appends the
 * removed records behind it, and keep_tree_appearance shrinks those away and erases them. An empty
 * placement is the signal between the steps: sync_trees drops it when a spec changes, and
 * keep_tree_placement fills it again. The order of the list carries meaning, since the last live
 * record is the tree in front.
 */
#include "sim/tree_world.h"

#include <algorithm>
#include <cmath>

#include "tree/tree_place.h"

namespace korvel {
namespace {

// Grow-in and shrink-out times, s.
constexpr float APPEAR_SECONDS = 0.7f;
constexpr float APPEAR_SECONDS_REDUCED = 0.2f;
// After a stall, growth advances by at most 0.05 / 0.7, about 7 %, so the animation is not
// skipped.
constexpr float MAX_FRAME_SECONDS = 0.05f;

// The configuration index of the last live tree, the one in front.
std::optional<std::size_t> front_tree(const std::vector<Tree>& trees) {
  for (auto it = trees.rbegin(); it != trees.rend(); ++it) {
    if (tree_live(*it)) return it->config_index;
  }
  return std::nullopt;
}

}  // namespace

Tree new_tree(std::size_t config_index, const TreeSpec& spec, float progress, bool reduce_motion) {
  Tree t;
  t.config_index = config_index;
  t.spec = spec;
  t.progress = progress;
  t.reduce_motion = reduce_motion;
  return t;
}

void sync_trees(World& world, const TreeConfig& config, std::optional<std::size_t> grow_in) {
  const bool first = !world.trees_synced;
  world.trees_synced = true;
  // Both states must be read before the records are moved out of the list below.
  const std::optional<std::size_t> front_before = front_tree(world.trees);
  const bool shown_before = std::any_of(world.trees.begin(), world.trees.end(), tree_shown);

  std::vector<Tree> keep;
  std::vector<Tree> dying;
  for (Tree& t : world.trees) (tree_live(t) ? keep : dying).push_back(std::move(t));
  world.trees.clear();

  // The first tree's switch stands for the whole configuration, which therefore must not be empty.
  const bool on = config.trees.front().on;
  std::vector<Tree> out;
  out.reserve(config.order.size());
  if (first || shown_before != on) {
    // Switched on: everything old goes at once. Switched off: the live trees shrink out.
    if (on) {
      keep.clear();
      dying.clear();
    } else {
      for (Tree& t : keep) {
        // The mark makes keep_tree_appearance erase the record once its progress reaches zero.
        t.removed = true;
        dying.push_back(std::move(t));
      }
    }
    for (const std::size_t i : config.order) {
      // On the very first call trees stand fully grown; after a later switch they start from
      // nothing.
      out.push_back(new_tree(i, config.trees[i], first ? 1.0f : 0.0f, world.animations_off));
    }
  } else {
    // Pass 1: same index and settings; pass 2: same settings; pass 3: same index.
    std::vector<std::optional<std::size_t>> match(config.trees.size());
    std::vector<bool> taken(keep.size(), false);
    // The exact matches go first so that a record is not given to the wrong tree. When the first
    // of two trees A and B is deleted, B moves to index 0: pass 1 finds nothing, and pass 2 gives
    // B its own record, while A is left to shrink. Matching by index first would have turned A's
    // record into B.
    for (int pass = 1; pass <= 3; ++pass) {
      for (const std::size_t i : config.order) {
        // The tree to grow in is left out of every pass, so that it gets a new record even when an
        // old one would fit.
        if (match[i] || grow_in == i) continue;
        for (std::size_t k = 0; k < keep.size(); ++k) {
          // Each record serves one tree only, so two trees with equal settings get two different
          // records.
          if (taken[k]) continue;
          const bool same_index = keep[k].config_index == i;
          const bool same_spec = keep[k].spec == config.trees[i];
          const bool fits = pass == 1 ? same_index && same_spec : pass == 2 ? same_spec : same_index;
          if (fits) {
            match[i] = k;
            taken[k] = true;
            break;
          }
        }
      }
    }
    for (const std::size_t i : config.order) {
      if (match[i]) {
        Tree t = std::move(keep[*match[i]]);
        t.config_index = i;
        // Only a match by index alone gets here. Progress and sway are kept, and so are the area
        // and base line, from which the tree can be placed again.
        if (!(t.spec == config.trees[i])) {
          t.spec = config.trees[i];
          t.placement.reset();
        }
        out.push_back(std::move(t));
      } else if (grow_in == i) {
        out.push_back(new_tree(i, config.trees[i], 0.0f, world.animations_off));
      } else {
        // At this point the list holds only records that were shrinking before this call; the ones
        // left unmatched now are added after the loop.
        const auto revived = std::find_if(dying.begin(), dying.end(), [&](const Tree& t) { return t.spec == config.trees[i]; });
        if (revived != dying.end()) {
          Tree t = std::move(*revived);
          // The record is moved out first, because erasing invalidates the iterator.
          dying.erase(revived);
          t.removed = false;
          t.progress = 1.0f;
          t.config_index = i;
          out.push_back(std::move(t));
        } else {
          out.push_back(new_tree(i, config.trees[i], 1.0f, world.animations_off));
        }
      }
    }
    for (std::size_t k = 0; k < keep.size(); ++k) {
      if (taken[k]) continue;
      keep[k].removed = true;
      dying.push_back(std::move(keep[k]));
    }
  }

  world.trees = std::move(out);
  for (Tree& t : dying) world.trees.push_back(std::move(t));

  // The hold follows whichever tree is in front, so without this it would jump to another tree
  // when the front one changes.
  if (front_tree(world.trees) != front_before) world.held_tree.held_tree_item = -1;
  if (std::none_of(world.trees.begin(), world.trees.end(), tree_shown)) {
    world.tree_edit_mode = false;
    world.held_tree.held_tree_item = -1;
  }
}

void start_trees(World& world) { sync_trees(world, load_trees(), std::nullopt); }

void set_animations_off(World& world, bool off) {
  world.animations_off = off;
  // The World's flag reaches only records created later, so the existing ones are set here.
  for (Tree& t : world.trees) t.reduce_motion = off;
}

void keep_tree_appearance(World& world, float dt) {
  const float frame = std::clamp(dt, 0.0f, MAX_FRAME_SECONDS);
  for (Tree& t : world.trees) {
    const float target = tree_shown(t) ? 1.0f : 0.0f;
    // The largest change for this frame: at 16 ms a normal tree gains about 0.023 and is grown
    // after 44 frames.
    const float most = frame / (t.reduce_motion ? APPEAR_SECONDS_REDUCED : APPEAR_SECONDS);
    t.progress = target > t.progress ? std::min(t.progress + most, target) : std::max(t.progress - most, target);
    if (std::fabs(t.progress - target) <= 0.001f) t.progress = target;
  }
  // The comparison can be exact because the step above stops at the target. A tree that is merely
  // switched off is not marked removed and stays in the list.
  std::erase_if(world.trees, [](const Tree& t) { return t.removed && t.progress == 0.0f; });
}

void keep_tree_placement(World& world, const std::vector<Monitor>& monitors,
                         const std::vector<DesktopWindow>& windows, std::optional<std::uint64_t> ignore_window) {
  // Only live trees lose their placement here; a shrinking one keeps its own and finishes where it
  // stood.
  if (monitors.empty() || world.ground_piles.empty()) {
    for (Tree& t : world.trees) {
      if (tree_live(t)) t.placement.reset();
    }
    return;
  }
  const Rect area = monitors.front().work;
  const std::int32_t ground = world.ground_piles.front().base;
  const DesktopWindow* stand = nullptr;
  if (ignore_window) {
    const auto it = std::find_if(windows.begin(), windows.end(), [&](const DesktopWindow& w) { return w.hwnd == *ignore_window; });
    if (it != windows.end()) stand = &*it;
  }
  // A window top counts as a stand only in the lowest quarter of the work area.
  const float lowest_quarter = static_cast<float>(area.t) + 0.75f * (static_cast<float>(area.b) - static_cast<float>(area.t));

  for (Tree& t : world.trees) {
    if (tree_live(t) && !t.spec.on) {
      t.placement.reset();
    } else if (tree_live(t)) {
      std::int32_t base = ground;
      if (stand) {
        // The sideways position does not depend on the base line.
        const Rect r = place_tree(t.spec, area, ground).rect;
        const std::int32_t top = stand->frame.t;
        // Edges that merely touch do not count as overlapping.
        const bool overlaps = stand->frame.l < r.r && r.l < stand->frame.r;
        // y grows downwards. In a work area from 0 to 1000 with the ground at 1000, a window top
        // at 800 carries the tree, while one at 700 is too high and one at 1000 is no higher than
        // the ground.
        if (overlaps && static_cast<float>(top) > lowest_quarter && top < ground) base = top;
      }
      // A changed spec needs no test of its own, since sync_trees has emptied the placement.
      // Otherwise the old placement is kept.
      if (!t.placement || !(t.area == area) || t.base_y != base) {
        t.area = area;
        t.base_y = base;
        t.placement = place_tree(t.spec, area, base);
      }
    }
    if (!t.placement) continue;
    // Shrinking trees that still have a placement get the flag too. The ignored window is left
    // out, and one other window must contain the tree entirely.
    t.covered = std::any_of(windows.begin(), windows.end(), [&](const DesktopWindow& w) {
      return (!ignore_window || w.hwnd != *ignore_window) && contains(w.frame, t.placement->rect);
    });
  }
}

}  // namespace korvel
