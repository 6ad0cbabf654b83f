/*
 * Turns the cursor into a new height or place for the front-most live tree, snapped before it
 * reaches the tree's spec. follow_held_tree decides whether to move, let go or do nothing, and
 * hands the step to move_held_tree, which settles the height first and the place after it, because
 * a resize derives the centre from the new width. A changed spec drops the placement, and
 * place_changed_trees can fill it again from the area and base line kept in the tree. A
 * held_tree_item of -1 means that nothing is held, and release_at carries a drop point to the next
 * follow.
 */
#include "sim/tree_hold.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "sim/figures.h"
#include "tree/tree_place.h"

namespace korvel {
namespace {

constexpr float MIN_H = 0.12f;
constexpr float MAX_H = 0.6f;
constexpr float SNAP_HEIGHTS[] = {0.18f, 0.26f, 0.36f};
constexpr float HEIGHT_SNAP = 0.012f;
constexpr float CORNER_SNAP = 0.01f;  // of the area's width

// The pointer leads into world.trees and holds only until that vector is rebuilt or grows.
Tree* front_live_tree(World& w) {
  for (auto it = w.trees.rbegin(); it != w.trees.rend(); ++it) {
    if (tree_live(*it)) return &*it;
  }
  return nullptr;
}

// One window alone must contain the whole rectangle; two windows that cover it together do not
// count. Without a stand window, every window is tested.
bool hidden_by_window(const Rect& r, std::span<const DesktopWindow> windows, std::optional<std::uint64_t> stand) {
  return std::any_of(windows.begin(), windows.end(),
                     [&](const DesktopWindow& d) { return (!stand || d.hwnd != *stand) && contains(d.frame, r); });
}

// Asks place_tree for the edge instead of computing it, so that snapping compares the same rounded
// edges that a real placement would give.
std::int32_t left_edge(const TreeSpec& spec, TreePlace place, const Rect& area, std::int32_t base_y) {
  TreeSpec s = spec;
  s.place = place;
  return place_tree(s, area, base_y).rect.l;
}

// One step of the hold towards the cursor: a move or a resize, let go where a window would hide
// the tree.
void move_held_tree(World& world, Vec2 cursor, std::span<const DesktopWindow> windows,
                    std::optional<std::uint64_t> stand_window) {
  HeldTree& held = world.held_tree;
  Tree* tree = front_live_tree(world);
  if (!tree || !tree->spec.on) {
    held.held_tree_item = -1;
    return;
  }
  // Not laid out yet (no ground this frame): the hold waits.
  if (!tree->placement) return;
  const Rect& area = tree->area;
  const std::int32_t g = tree->base_y;
  const Rect now = tree->placement->rect;
  const float height_px = static_cast<float>(area.b) - static_cast<float>(area.t);

  TreeSpec next = tree->spec;
  float centre = 0;
  if (held.handle == 1) {
    // In an area 1000 px high with the base line at 1000, a corner dragged to y = 745 gives 0.255,
    // which snaps to 0.26. An area of no height keeps the old share, avoiding a division by zero.
    if (height_px > 0) next.h = snap_tree_height((static_cast<float>(g) - (cursor.y + held.offset.y)) / height_px);
    const float tree_w = static_cast<float>(round_px(static_cast<float>(round_px(height_px * next.h)) * 0.72f));
    // The side away from the grabbed corner stays where it is.
    centre = held.corner == 1 ? static_cast<float>(now.l) + tree_w / 2 : static_cast<float>(now.r) - tree_w / 2;
  } else {
    centre = cursor.x + held.offset.x;
  }
  next.place = snap_tree_place(next, area, g, centre);

  const Rect moved = place_tree(next, area, g).rect;
  // Both rectangles are tested before the spec is written, so a step that would hide the tree
  // leaves it unchanged.
  if (hidden_by_window(now, windows, stand_window) || hidden_by_window(moved, windows, stand_window)) {
    release_held(world);
    return;
  }
  // An unchanged result keeps the placement, so holding the cursor still causes no new placing.
  if (!(next.place == tree->spec.place) || next.h != tree->spec.h) {
    tree->spec.place = next.place;
    tree->spec.h = next.h;
    tree->placement.reset();
  }
}

}  // namespace

void place_changed_trees(World& world) {
  for (Tree& t : world.trees) {
    if (tree_shown(t) && !t.placement && t.area.r > t.area.l) t.placement = place_tree(t.spec, t.area, t.base_y);
  }
}

float snap_tree_height(float h) {
  // A NaN would pass through std::clamp and fail every comparison below, so it is caught first.
  if (std::isnan(h)) return TreeSpec{}.h;
  h = std::clamp(h, MIN_H, MAX_H);
  for (const float snap : SNAP_HEIGHTS) {
    // The three snap ranges do not overlap, so their order is irrelevant: 0.25 becomes 0.26, while
    // 0.24 stays as it is.
    if (std::fabs(h - snap) <= HEIGHT_SNAP) return snap;
  }
  return h;
}

TreePlace snap_tree_place(const TreeSpec& spec, const Rect& area, std::int32_t base_y, float centre_x) {
  const float l = static_cast<float>(area.l);
  const float width = static_cast<float>(area.r) - l;
  const Rect r = place_tree(spec, area, base_y).rect;
  const float w = (static_cast<float>(r.r) - static_cast<float>(r.l)) / 2;
  // Bounds that cross (an area narrower than the tree) would make the clamp meaningless.
  const float centre = 2 * w > width ? l + width / 2 : std::clamp(centre_x, l + w, l + width - w);
  // In an area from 0 to 2000 with a tree 200 px wide, a wanted centre of 50 was clamped to 100,
  // which gives 0.05 here.
  float f = width > 0 ? (centre - l) / width : 0.5f;
  f = std::isnan(f) ? 0.5f : std::clamp(f, 0.0f, 1.0f);
  const TreePlace at{TreePlaceKind::At, f};
  const std::int32_t x = left_edge(spec, at, area, base_y);
  const float slack = CORNER_SNAP * std::max(width, 0.0f);
  // Left is tried first and wins when both corners lie within the slack, as in an area barely
  // wider than the tree.
  for (const TreePlaceKind corner : {TreePlaceKind::Left, TreePlaceKind::Right}) {
    const std::int32_t cx = left_edge(spec, TreePlace{corner, 0}, area, base_y);
    if (std::fabs(static_cast<float>(x) - static_cast<float>(cx)) <= slack) return TreePlace{corner, 0};
  }
  return at;
}

void follow_held_tree(World& world, std::optional<Vec2> cursor, std::span<const DesktopWindow> windows,
                      std::optional<std::uint64_t> stand_window) {
  HeldTree& held = world.held_tree;
  if (held.held_tree_item == -1) return;
  // Tested before the missing cursor, so a noted release still lands at its point when the cursor
  // cannot be read. The exchange empties release_at, so that it acts once.
  if (const std::optional<Vec2> release = std::exchange(held.release_at, std::nullopt)) {
    move_held_tree(world, *release, windows, stand_window);
    release_held(world);
    return;
  }
  if (!cursor) {
    release_held(world);
    return;
  }
  move_held_tree(world, *cursor, windows, stand_window);
}

void let_go_of_tree_at(World& world, Vec2 point) {
  // Only noted here, because the move needs the window list that the follow receives. A second
  // release before that follow replaces the first.
  if (world.held_tree.held_tree_item != -1) world.held_tree.release_at = point;
}

}  // namespace korvel
