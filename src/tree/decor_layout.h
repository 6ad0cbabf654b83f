// Where a tree's ornaments hang and where its garland and light swags run. Driven by a fixed
// hash of the tier and item numbers, never by a random generator, so the decorations stay put
// from frame to frame and from run to run.
#pragma once

#include "tree/tree.h"

namespace korvel {

// Pure. scale is the World's DPI scale (at least 0.5). A placement without ledges or without
// height gives two empty lists.
DecorLayout layout_decorations(const TreePlacement& placement, const TreeSpec& spec, float scale);

}  // namespace korvel
