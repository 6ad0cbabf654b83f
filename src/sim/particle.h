// Everything of the snow that moves through the air, the short-lived marks where snow hit, and
// the particle phase of the step. The particle list is the hot data of the simulation: every
// step walks it once, so a record holds only what the motion and the drawing read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvel {

struct World;

enum class ParticleKind : std::uint8_t {
  Flake = 0,          // falling flake in one of the three depth layers
  Clump = 1,          // snow broken off a pile or an impact; falls under gravity
  Puff = 2,           // short burst of powder
  Spray = 3,          // fine powder swirling in a flow field
  Drop = 4,           // water drop of a melting icicle
  FallingIcicle = 5,  // an icicle that came loose
};

struct Particle {
  std::uint64_t source_window = 0;  // window whose pile a clump came from (0 none): not hit, not landed on
  float x = 0, y = 0;               // centre, px
  float vx = 0, vy = 0;             // velocity, px/s
  float radius = 0;                 // size, px
  float alpha = 0;                  // opacity for the drawing
  float phase = 0;                  // sway phase of a flake, rad
  float sway_freq = 0;              // sway frequency of a flake, rad/s
  float fall_speed = 0;             // target fall speed of a flake, px/s
  float sway_amp = 0;               // sway amplitude factor of a flake
  float depth = 0;                  // 0..1, greater is nearer; compared with window surface depths
  float response = 0;               // wind response of a flake; gravity factor of a clump
  float amount = 0;                 // snow carried, px^2; added to a pile on landing
  float life = 0;                   // seconds left; -1 = no limit
  float angle = 0;                  // rotation for the drawing, rad
  float spin = 0;                   // rotation speed, rad/s
  float length = 0;                 // falling icicle length, or width of a slab off a pile; 0 round
  float grace = 0;                  // seconds a clump keeps its source_window unconditionally
  float cling = 0;                  // seconds left clinging to a window side
  ParticleKind kind = ParticleKind::Flake;
  std::uint8_t crystal = 0;         // 1: drawn with the crystal sprite
  friend bool operator==(const Particle&, const Particle&) = default;
};

// A particle of `kind` at (x, y) moving at (vx, vy); every other field 0.
inline Particle particle_at(ParticleKind kind, float x, float y, float vx, float vy) {
  Particle p;
  p.kind = kind;
  p.x = x;
  p.y = y;
  p.vx = vx;
  p.vy = vy;
  return p;
}

// No spawning operation adds a particle while the list holds this many.
constexpr std::size_t MAX_PARTICLES = 16000;
// The room the list is made with, so the first frames do not grow it.
constexpr std::size_t INITIAL_PARTICLE_ROOM = 8192;

// Depth layers of flakes: back below 0.3 (behind every window), front above 0.8 (in front of all).
constexpr float BACK_LAYER_BELOW = 0.3f;
constexpr float FRONT_LAYER_ABOVE = 0.8f;

inline bool is_back_flake(const Particle& p) { return p.kind == ParticleKind::Flake && p.depth < BACK_LAYER_BELOW; }
inline bool is_front_flake(const Particle& p) { return p.kind == ParticleKind::Flake && p.depth > FRONT_LAYER_ABOVE; }
inline bool is_middle_flake(const Particle& p) {
  return p.kind == ParticleKind::Flake && p.depth >= BACK_LAYER_BELOW && p.depth <= FRONT_LAYER_ABOVE;
}

// A short-lived mark where snow hit a pile.
struct Splat {
  float x = 0, y = 0;  // centre, px
  float age = 0;       // seconds since it was made
  float life = 0;      // seconds it lasts
  float size = 0;      // px
  float phase = 0;     // start angle for the drawing, rad
  friend bool operator==(const Splat&, const Splat&) = default;
};

// A splat is made only while the list holds fewer than this.
constexpr std::size_t MAX_SPLATS = 400;

// Working arrays of the particle phase, one entry per particle, kept between steps.
struct ParticleScratch {
  std::vector<float> x, y;    // positions at the start of the phase
  std::vector<float> wx, wy;  // the wind there, px/s
  std::vector<float> sway;    // a flake's sway angle, then its sine
};

// 0.5, raised to a surface's depth + 0.001 for every window surface containing the point, so a
// new clump, puff or spray lies just in front of the window it starts on.
float front_depth_at(const World& world, float x, float y);

// The spawning operations: each refuses (taking no draw) while the list holds MAX_PARTICLES.
// spawn_clump gives the clump it made, for the caller to finish (null when refused); the
// pointer holds until the list next grows.
Particle* spawn_clump(World& world, float x, float y, float vx, float vy, float amount);
void spawn_spray(World& world, float x, float y, float vx, float vy, float life);
void spawn_puff(World& world, float x, float y, float vx, float vy);

// Appends a splat when the list has room; false when it is full.
bool add_splat(World& world, const Splat& splat);

// The particle phase of the step: motion by kind, the cursor push, the foreground window, the
// landing search, window collisions and removals.
void update_particles(World& world);

// Ages every splat by the frame time and drops those whose life has run out.
void age_splats(World& world);

}  // namespace korvel
