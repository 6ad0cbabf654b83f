// Particles put into a World by hand for the tests: one builder that names the fields a test
// cares about, every other field left 0 as in a fresh Particle.
#pragma once

#include "sim/particle.h"

namespace korvel::test {

// The fields a test sets, in the order of Particle, for designated initialisers.
struct ParticleFields {
  ParticleKind kind = ParticleKind::Flake;
  float x = 0, y = 0;
  float vx = 0, vy = 0;
  float radius = 0;
  float alpha = 0;
  float fall_speed = 0;
  float depth = 0;
  float response = 0;
  float amount = 0;
  float life = 0;
};

inline Particle make_particle(const ParticleFields& f) {
  Particle p = particle_at(f.kind, f.x, f.y, f.vx, f.vy);
  p.radius = f.radius;
  p.alpha = f.alpha;
  p.fall_speed = f.fall_speed;
  p.depth = f.depth;
  p.response = f.response;
  p.amount = f.amount;
  p.life = f.life;
  return p;
}

}  // namespace korvel::test
