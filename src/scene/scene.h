// Scene building: turns the World into the frame's drawing commands, back to front: far flakes,
// the snow on windows and on the ground, impact splats, the trees, the cut-outs that let windows
// hide the trees, icicles, middle-layer particles, snowmen and snowballs, the tree edit frame,
// near flakes; then drops what lies on paused monitors. Drawing never changes what the World
// simulates: only its draw list and the scene's scratch buffer are refilled.
#pragma once

#include <cstdint>

#include "draw/draw.h"

namespace korvel {

struct World;

// Depth layers of particles as the drawing sees them.
enum class Layer : std::uint8_t { Back = 0, Middle = 1, Front = 2 };

// Refills the World's draw list from the World and returns it. Once per frame, after `step`.
const DrawList& build_scene(World& world);

// Appends the commands of the particles of one depth layer.
void draw_particles(const World& world, DrawList& list, Layer layer);

}  // namespace korvel
