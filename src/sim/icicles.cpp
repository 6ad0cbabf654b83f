#include "sim/icicles.h"

#include "sim/rng.h"
#include "sim/sim.h"

namespace korvel {

namespace {

// Icicles shorter than this (times s) melt away as they come loose.
constexpr float SHORTEST_FALLING = 2;

}  // namespace

void drop_icicles(World& world, float left, float bottom, std::vector<Icicle>& icicles, Vec2 velocity) {
  const float s = world.scale;
  for (const Icicle& ice : icicles) {
    if (ice.length < SHORTEST_FALLING * s || world.particles.size() >= MAX_PARTICLES) continue;
    Particle p;
    p.kind = ParticleKind::FallingIcicle;
    p.x = left + ice.root_x;
    p.y = bottom + ice.length / 2;
    const float u1 = uniform(world.rng);
    p.vx = 50 * s * (2 * u1 - 1) + 0.5f * velocity.x;
    const float u2 = uniform(world.rng);
    p.vy = 40 * s * u2 + 0.3f * velocity.y;
    p.radius = ice.width;
    p.alpha = 0.9f;
    p.depth = 0.5f;
    p.response = 1;
    p.life = -1;
    const float u3 = uniform(world.rng);
    p.spin = 5 * (2 * u3 - 1);
    p.length = ice.length;
    world.particles.push_back(p);
  }
  icicles.clear();
  icicles.shrink_to_fit();
}

}  // namespace korvel
