// The cursor's hold on the snow: grabbing a snowball or snowman, scooping a new ball out of a
// pile, carrying and rolling it, and letting go with a throw or a gentle drop.
#pragma once

namespace korvel {

struct World;

// A Shift-press at (x, y): grabs the nearest figure within 4 s of its edge. True when grabbed.
bool grab_figure(World& world, float x, float y);
// A Shift-press on a pile with enough snow: a new snowball, now held. True when made.
bool scoop_snowball(World& world, float x, float y);
// The held ball follows the cursor and, rolled along a pile, grows.
void update_held_figure(World& world);
// Lets go of what the cursor holds: a tree hold ends, a figure is dropped or thrown.
void release_held(World& world);

}  // namespace korvel
