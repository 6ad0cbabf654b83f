#include "support/tree_fixture.h"

#include "tree/tree_place.h"

namespace korvel::test {

Tree placed_tree(std::size_t index, const Rect& area) {
  Tree t;
  t.config_index = index;
  t.spec.on = true;
  t.spec.place = {TreePlaceKind::At, 0.5f};
  t.placement = place_tree(t.spec, area, area.b);
  t.progress = 1;
  return t;
}

}  // namespace korvel::test
