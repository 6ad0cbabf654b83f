// A decorated tree put into a World by hand for the tests.
#pragma once

#include <cstddef>

#include "core/geometry.h"
#include "tree/tree.h"

namespace korvel::test {

// A tree of the given configuration index, switched on and fully grown, placed in the middle
// of the area on its bottom edge.
Tree placed_tree(std::size_t index, const Rect& area);

}  // namespace korvel::test
