/*
 * Builds specs in steps: bare_tree starts from shown_tree and strips it, and placed_tree puts a
 * shown one on an area.
 */
#include "support/tree_fixture.h"

#include "tree/tree_place.h"

namespace korvel::test {

TreeSpec shown_tree(TreeStyle style) {
  TreeSpec s;
  s.on = true;
  s.style = style;
  return s;
}

TreeSpec bare_tree(TreeStyle style, Needles needles) {
  TreeSpec s = shown_tree(style);
  s.needles = needles;
  s.lights = Lights::Off;
  s.ornaments = Ornaments::None;
  s.garland = Garland::None;
  s.topper = Topper::None;
  return s;
}

Tree placed_tree(std::size_t index, const Rect& area) {
  Tree t;
  t.config_index = index;
  t.spec = shown_tree();
  t.spec.place = {TreePlaceKind::At, 0.5f};
  // Needs the place set just above; the area's bottom edge is the ground line.
  t.placement = place_tree(t.spec, area, area.b);
  t.progress = 1;
  return t;
}

}  // namespace korvel::test
