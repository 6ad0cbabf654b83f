// Particles scattered over a screen by a small generator of the tests' own, so that pictures and
// benchmarks of the drawing do not depend on the simulation's draws. Header-only: the benchmarks
// include it too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim/sim.h"

namespace korvel::test {

struct Xorshift {
  std::uint64_t s;
  float next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<float>(s >> 40) / 16777216.0f;
  }
};

// `count` particles over a w x h screen at every depth: mostly flakes (some with crystals, some
// fast enough to streak), a few clumps and puffs.
inline void scatter_snow(World& world, std::size_t count, float w, float h, std::uint64_t seed) {
  Xorshift rng{seed};
  for (std::size_t i = 0; i < count; ++i) {
    Particle p;
    p.x = rng.next() * w;
    p.y = rng.next() * h;
    p.depth = rng.next();
    p.radius = 0.6f + 2.2f * rng.next();
    p.alpha = 0.5f + 0.5f * rng.next();
    p.angle = rng.next() * 6.283f;
    p.vx = 40 * rng.next() - 20;
    p.vy = 30 + 400 * rng.next();
    p.crystal = rng.next() < 0.3f;
    const float kind = rng.next();
    p.kind = kind < 0.94f ? ParticleKind::Flake : kind < 0.97f ? ParticleKind::Clump : ParticleKind::Puff;
    p.life = 0.3f;
    world.particles.push_back(p);
  }
}

}  // namespace korvel::test
