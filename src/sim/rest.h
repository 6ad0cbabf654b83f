// Whether the World is at rest: nothing in it moves now, and nothing starts to move by the
// clock alone, so that a step with no snowfall and the same input would change nothing that is
// drawn. The shell then lets frames rest (the World is not stepped, nothing is drawn) until the
// input or the desktop changes.
#pragma once

namespace korvel {

struct World;

// Nothing in the air and no splat; no snowman or snowball (their faces blink and follow the
// cursor) and nothing held; no tree shown or shrinking out (trees sway and grow in); no melt;
// the piles settled and their icicles grown, with no laden pile that could grow another; no gust
// strong enough to lift snow; the cursor too slow to sweep snow. A step of such a World with the
// snowfall off and the same input would only advance its clocks.
bool world_at_rest(const World& world);

}  // namespace korvel
