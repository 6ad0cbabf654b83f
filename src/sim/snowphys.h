// The snow kinds: thirteen parameters that govern how the snow falls, lies, breaks and slides.
#pragma once

#include <optional>
#include <string_view>

#include "core/snow_kind.h"

namespace korvel {

struct SnowPhysics {
  float density = 0;            // weight of the snow: clump fall speed, impact force, throw-off
  float strength = 0;           // resistance of clumps to breaking on impact
  float figure_strength = 0;    // resistance of figures to hits
  float cohesion = 0;           // how firmly snow holds to a moving window and to itself
  float friction = 0;           // friction of sliding snow (times 9.81)
  float scatter = 0;            // spread of snow broken off a window (1 +- scatter)
  float fragment_exponent = 0;  // shape of the fragment size distribution (clamped to 0.2..2)
  float puffiness = 0;          // amount of powder puffs made by an impact
  float ejection = 0;           // speed of fragments thrown out by an impact
  float clumping = 0;           // size of clumps
  float flutter = 0;            // sideways flutter of falling flakes
  float repose_angle = 0;       // angle of repose of piles, degrees
  float slide_angle = 0;        // angle above which snow slides, degrees
  friend bool operator==(const SnowPhysics&, const SnowPhysics&) = default;
};

// The preset whose name equals `name` exactly (case-sensitive, whole length); none otherwise.
std::optional<SnowPhysics> snow_kind_preset(std::string_view name);

// The values a new World starts with.
SnowPhysics fresh_snow();

}  // namespace korvel
