#include "sim/press.h"

#include <fmt/format.h>

#include "sim/figures.h"
#include "sim/point_in.h"
#include "sim/regions.h"
#include "sim/sim.h"

namespace korvel {

namespace {

// Radius of the circles at the edited tree's top corners, px at scale 1.
constexpr float TREE_HANDLE_RADIUS = 12;

// The edited tree takes the press: by a top corner to resize it, anywhere else to move it.
bool hold_tree(World& w, float x, float y) {
  Tree* front = nullptr;
  for (auto it = w.trees.rbegin(); it != w.trees.rend(); ++it) {
    if (!it->removed) {
      front = &*it;
      break;
    }
  }
  if (!front || !front->spec.on || !front->placement || front->covered) return false;
  const Rect& r = front->placement->rect;
  const HandleHit hit = point_in_capsule(r, x, y, TREE_HANDLE_RADIUS * w.scale);
  HeldTree& h = w.held_tree;
  if (hit.kind == HandleHit::Kind::LeftHandle || hit.kind == HandleHit::Kind::RightHandle) {
    const bool right = hit.kind == HandleHit::Kind::RightHandle;
    h.handle = 1;
    h.corner = right ? 1 : 0;
    h.offset = {static_cast<float>(right ? r.r : r.l) - x, static_cast<float>(r.t) - y};
  } else {
    // A move keeps the cursor where it took the tree: the centre follows at this offset.
    h.handle = 0;
    h.corner = 0;
    h.offset = {-(x - (static_cast<float>(r.l) + static_cast<float>(r.r)) / 2), 0};
  }
  h.held_tree_item = static_cast<std::int32_t>(front->config_index);
  h.captured_index = front->config_index;
  h.captured_spec = front->spec;
  return true;
}

}  // namespace

bool press_at(World& w, float x, float y) {
  if (w.held || w.held_tree.held_tree_item != -1) return true;
  if (w.tree_edit_mode) {
    if (!point_in_any(tree_grab_rects(w), x, y)) return w.shift && pick_tree(w, x, y);
  }
  if (grab_figure(w, x, y)) return true;
  if (w.tree_edit_mode && hold_tree(w, x, y)) return true;
  if (scoop_snowball(w, x, y)) return true;
  return pick_tree(w, x, y);
}

bool next_tree_edit_mode(const TreeEditInput& input, std::span<const PressOutcome> presses, bool picked) {
  bool mode = input.mode;
  for (const PressOutcome& p : presses) mode = mode && p.took;
  if (picked) mode = true;
  return mode && !input.escape;
}

std::string press_line(std::int32_t x, std::int32_t y, bool success) {
  return fmt::format("shift press at ({},{}): {}", x, y, success ? "grabbed or scooped a snowball" : "nothing to grab");
}

}  // namespace korvel
