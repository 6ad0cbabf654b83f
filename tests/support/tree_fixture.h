// Trees for the tests: the specs most tests start from, and a tree put into a World by hand.
#pragma once

#include <cstddef>

#include "core/geometry.h"
#include "tree/tree.h"

namespace korvel::test {

// A shown tree (on) of the style; every other field keeps its default.
TreeSpec shown_tree(TreeStyle style = TreeStyle::Fir);

// A shown tree with nothing on it: no lights, ornaments, garland or topper.
TreeSpec bare_tree(TreeStyle style = TreeStyle::Fir, Needles needles = Needles::Pine);

// A tree of the given configuration index, switched on and fully grown, placed in the middle
// of the area on its bottom edge.
Tree placed_tree(std::size_t index, const Rect& area);

}  // namespace korvel::test
