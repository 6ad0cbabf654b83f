// Shy snowmen: while the screen is shared (or when asked) dressed snowmen walk off the side of
// their monitor, hopping down from their windows, and stay out of sight; afterwards they come
// back one after another, peek in at the edge and walk (and hop) back to the spot they left.
#pragma once

namespace korvel {

struct World;

// The shy walk, once per step before the second placement of the groups.
void update_shy_groups(World& world);

// The frame step's switch of `hide_snowmen`: idle snowmen leave at once when hiding starts, and
// those that left by the same edge come back 0.3 s apart when it ends.
void set_hide_snowmen(World& world, bool hide);

// The sharing rule's word to the World, every frame, also while the snow is paused: whether the
// snowmen hide (set_hide_snowmen) and whether they hurry off, as they do while the screen is
// shared.
void apply_shy_snowmen(World& world, bool hide, bool hurry);

}  // namespace korvel
