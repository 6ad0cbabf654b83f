// The falling snow: the flake generator with its three depth layers, the first-frame seeding
// of the screen and the snowfall of every frame, from the top and, in a blizzard, from the side.
#pragma once

#include "sim/particle.h"

namespace korvel {

struct World;
struct FrameInput;

// One falling flake at (x, y) from the World's generator; the caller appends it.
Particle spawn_flake(World& world, float x, float y);

// Once per run, at the first step that sees a monitor: fills the screen with falling snow.
void seed_snow(World& world, const FrameInput& input);

// The snow of this frame: flakes in proportion to the rate, the monitors' width and the storm.
void snowfall(World& world, const FrameInput& input);

}  // namespace korvel
