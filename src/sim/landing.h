// What becomes of snow that reaches a pile: flakes and spray add to it, a clump settles or
// breaks apart by its impact energy, a falling icicle bursts; and the one operation by which
// snow is added to a window pile or a ground pile at a point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sim/particle.h"

namespace korvel {

struct World;
struct PileRun;

// A particle reaching the snow of a pile, as the particle phase found it: the winning run, the
// column, the surface line there and the particle at its new position and velocity. `direct`
// asks only for `amount` to be added around the column (a clump caught by a rising window, a
// back flake on the foreground window); otherwise the particle lands by its kind.
struct Landing {
  const PileRun* run = nullptr;
  std::int32_t ix = 0;   // the particle's new x, truncated
  float surface = 0;     // y of the snow surface at ix: the run's base less the column height
  Particle particle;     // at its new position (x, y) and with its new velocity
  float amount = 0;      // snow to add for a direct landing, px
  bool direct = false;
};

// Height of the snow a window pile takes from landings, and a ground pile (times s).
constexpr float WINDOW_PILE_CAP = 16;
constexpr float GROUND_PILE_CAP = 26;

// Adds `amount` of snow (a sum of column heights, px) to the run's pile around screen column
// x: small amounts into the lowest nearby columns, larger ones spread over five columns and
// outward where those are full. Returns what the pile took; the rest is lost (a full pile, a
// share beyond its ends, a missing pile).
float land_on_pile(World& world, const PileRun& run, std::int32_t x, float amount);

// Splits `total` into out.size() random fragment amounts, largest first, shaped by the snow
// kind's fragment_exponent. Takes n + 2 to n + 4 draws.
void fragment_sizes(World& world, float total, std::span<float> out);
std::vector<float> fragment_sizes(World& world, std::size_t n, float total);

// The landing of one particle by its kind; the particle phase removes the particle afterwards.
void land_particle(World& world, const Landing& landing);

}  // namespace korvel
