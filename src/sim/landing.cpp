#include "sim/landing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "core/pi.h"
#include "sim/pile_run.h"
#include "sim/rng.h"
#include "sim/sim.h"

namespace korvel {

namespace {

// Fragments an impact makes at most: 8 pieces plus up to 5 extra (a shatter), or 4 plus
// trunc(4 u clumping) for a break; room for the stickiest kind with margin.
constexpr std::size_t MAX_IMPACT_FRAGMENTS = 24;
// The five columns around the landing point and their shares of a large amount.
constexpr std::array<float, 5> SPREAD_SHARES = {0.1f, 0.2f, 0.4f, 0.2f, 0.1f};
// Snow the landing may leave unplaced before it stops looking further out.
constexpr float SPREAD_DONE = 0.01f;
constexpr int SPREAD_REACH = 24;

float take_up_to(float& h, float want, float cap) {
  const float took = std::min(want, std::max(cap - h, 0.0f));
  h += took;
  return took;
}

// How an impact came out: pieces, extra pieces (from one draw), the share that stays, the
// fragments' speed factor and the spray factor.
struct Outcome {
  int pieces;
  int extra;
  float keep;
  float speed;
  float spray;
  bool crater;
};

Outcome impact_outcome(World& world, float energy, float threshold) {
  const float u = uniform(world.rng);
  if (energy < 5 * threshold) return {2, to_int<int>(1.99f * u), 0.5f, 0.08f, 1, false};
  if (energy < 50 * threshold) return {4, to_int<int>(4 * u * world.physics.clumping), 0.3f, 0.22f, 5, false};
  return {8, to_int<int>(6 * u), 0.1f, 0.4f, 12, true};
}

void land_flake(World& world, const Landing& l) {
  const Particle& p = l.particle;
  land_on_pile(world, *l.run, l.ix, p.amount);
  const float u1 = uniform(world.rng);
  if (!(u1 < 0.35f)) return;
  const float u2 = uniform(world.rng);
  const float size = (1.8f + 1.6f * u2) * world.scale;
  if (world.splats.size() >= MAX_SPLATS) return;
  const float u3 = uniform(world.rng);
  const float u4 = uniform(world.rng);
  add_splat(world, {p.x, l.surface - 0.5f, 0, 0.28f + 0.25f * u3, size, 0.8f * u4});
}

// A falling icicle bursts into three splats and puffs; it carries no snow.
void land_icicle(World& world, const Landing& l) {
  const Particle& p = l.particle;
  const float s = world.scale;
  for (int i = 0; i < 3; ++i) {
    const float u1 = uniform(world.rng);
    const float xp = p.x + (2 * u1 - 1) * p.length / 2;
    const float u2 = uniform(world.rng);
    const float size = (2 + 2 * u2) * s;
    if (world.splats.size() < MAX_SPLATS) {
      const float u3 = uniform(world.rng);
      const float u4 = uniform(world.rng);
      add_splat(world, {xp, l.surface - 1, 0, 0.28f + 0.25f * u3, size, 0.8f * u4});
    }
    const float u5 = uniform(world.rng);
    const float u6 = uniform(world.rng);
    spawn_puff(world, xp, l.surface - 1, (2 * u5 - 1) * 120 * s, -(60 + 120 * u6) * s);
  }
}

// A clump meets the snow: it settles when its energy is below the snow's threshold, otherwise
// it cracks, breaks or shatters into fragments and spray, keeping a share where it hit.
void land_clump(World& world, const Landing& l) {
  const Particle& p = l.particle;
  const PileRun& run = *l.run;
  const float s = world.scale;
  const SnowPhysics& ph = world.physics;
  const float q = std::sqrt(p.vx * p.vx + p.vy * p.vy);
  const float a = p.amount;
  const std::size_t first = world.particles.size();

  float energy = ph.density * (q / (150 * s)) * (q / (150 * s)) / std::max(ph.strength, 1.0f);
  std::vector<float>* heights = run_heights(world, run);
  if (column_height_at(heights, run.origin, l.ix) > 3 * s) energy /= 2;  // deep snow cushions it
  const float r = std::sqrt(2 * a / PI) / (150 * s);
  const float u = uniform(world.rng);
  const float threshold = (1 + 0.3f * (2 * u - 1)) / (1 + 0.15f * std::sqrt(std::max(2 * r / 0.08f, 0.0f)));
  if (energy < threshold) {
    land_on_pile(world, run, l.ix, a);
    return;
  }

  const Outcome out = impact_outcome(world, energy, threshold);
  land_on_pile(world, run, l.ix, a * out.keep);
  const float f = a * (1 - out.keep);
  const float ev = ph.ejection * q * out.speed;
  if (f > 0) {
    std::array<float, MAX_IMPACT_FRAGMENTS> buffer{};
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(out.pieces + out.extra), buffer.size());
    const std::span<float> sizes(buffer.data(), n);
    fragment_sizes(world, f, sizes);
    for (const float ai : sizes) {
      if (ai < 0.2f * s) {
        land_on_pile(world, run, l.ix, ai);
        continue;
      }
      const float ua = uniform(world.rng);
      const float ub = uniform(world.rng);
      const float uc = uniform(world.rng);
      const float ud = uniform(world.rng);
      const float ue = uniform(world.rng);
      const float sp = (0.5f + ua) * ev * std::max(1.2f - std::sqrt(ai / f), 0.2f);
      spawn_clump(world, p.x + (2 * ud - 1) * 2 * s, l.surface - 1 - 2 * ue * s, (2 * ub - 1) * sp + 0.35f * p.vx,
                  -(0.3f + 0.7f * uc) * sp, ai);
    }
  }

  const int sprays = std::max(0, static_cast<int>(std::lround(ph.puffiness * out.spray)));
  for (int i = 0; i < sprays; ++i) {
    const float u1 = uniform(world.rng);
    const float u2 = uniform(world.rng);
    const float u3 = uniform(world.rng);
    const float u4 = uniform(world.rng);
    spawn_spray(world, p.x + (2 * u1 - 1) * 3 * s, l.surface - 1, (2 * u2 - 1) * ev * 0.8f + 0.2f * p.vx,
                -(u3 * ev * 0.8f + 30 * s), 0.8f + 1.2f * u4);
  }

  if (out.crater && heights) {
    // The hardest impacts dig into the snow and throw it up.
    const std::int64_t c = (static_cast<std::int64_t>(l.ix) - run.origin) / 2;
    const std::int64_t lo = std::max<std::int64_t>(c - 3, 0);
    const std::int64_t hi = std::min<std::int64_t>(c + 4, static_cast<std::int64_t>(heights->size()));
    float removed = 0;
    for (std::int64_t j = lo; j < hi; ++j) {
      float& h = (*heights)[static_cast<std::size_t>(j)];
      const float dug = h / 4;
      h -= dug;
      removed += dug;
    }
    if (removed > 0.2f * s) {
      for (int i = 0; i < 3; ++i) {
        const float u1 = uniform(world.rng);
        const float u2 = uniform(world.rng);
        const float u3 = uniform(world.rng);
        spawn_clump(world, p.x + 6 * (2 * u1 - 1) * s, l.surface - 2 * s, (2 * u2 - 1) * ev, -(0.4f + 0.6f * u3) * ev,
                    removed / 3);
      }
    }
  }

  // Fragments fly at the depth of the clump that hit, not of the window they start over.
  for (std::size_t i = first; i < world.particles.size(); ++i) {
    if (world.particles[i].kind == ParticleKind::Clump) world.particles[i].depth = p.depth;
  }
}

}  // namespace

float land_on_pile(World& world, const PileRun& run, std::int32_t x, float amount) {
  std::vector<float>* heights = run_heights(world, run);
  if (!heights || !(amount > 0)) return 0;
  std::vector<float>& h = *heights;
  const float s = world.scale;
  const float cap = (run.kind == RunKind::Ground ? GROUND_PILE_CAP : WINDOW_PILE_CAP) * s;
  const std::int64_t n = static_cast<std::int64_t>(h.size());
  const std::int64_t c = (static_cast<std::int64_t>(x) - run.origin) / 2;
  float placed = 0;

  if (amount < 12 * s * s) {
    // A little snow trickles into the lowest columns nearby, a nearer one on a tie.
    const std::int64_t reach = std::lround(4 * s);
    const std::int64_t lo = std::max<std::int64_t>(c - reach, 0);
    const std::int64_t hi = std::min<std::int64_t>(c + reach, n - 1);
    while (amount > 0 && lo <= hi) {
      std::int64_t best = -1;
      float best_score = 0;
      for (std::int64_t j = lo; j <= hi; ++j) {
        const float hj = h[static_cast<std::size_t>(j)];
        if (!(hj < cap)) continue;
        const float score = hj + 0.1f * s * static_cast<float>(std::llabs(j - c));
        if (best < 0 || score < best_score) {
          best = j;
          best_score = score;
        }
      }
      if (best < 0) break;
      float& hb = h[static_cast<std::size_t>(best)];
      const float d = std::max(std::min({amount, 0.2f * s, cap - hb}), 0.0001f);
      hb += d;
      placed += d;
      amount -= d;
    }
    if (amount <= 0.0005f) return placed;
  }

  float excess = 0;
  for (std::int64_t k = -2; k <= 2; ++k) {
    const float share = SPREAD_SHARES[static_cast<std::size_t>(k + 2)] * amount;
    const std::int64_t j = c + k;
    if (j < 0 || j >= n) continue;  // beyond the pile's ends: lost
    const float took = take_up_to(h[static_cast<std::size_t>(j)], share, cap);
    placed += took;
    excess += share - took;
  }
  for (int k = 3; k <= SPREAD_REACH && excess > SPREAD_DONE; ++k) {
    const float half = excess / 2;
    for (const std::int64_t j : {c - k, c + k}) {
      if (j < 0 || j >= n) continue;
      const float took = take_up_to(h[static_cast<std::size_t>(j)], half, cap);
      placed += took;
      excess -= took;
    }
  }
  return placed;
}

void fragment_sizes(World& world, float total, std::span<float> out) {
  const std::size_t n = out.size();
  if (n == 0) return;
  const float exponent = std::clamp(world.physics.fragment_exponent, 0.2f, 2.0f);
  for (float& w : out) {
    const float u = uniform(world.rng);
    w = std::pow(1 - 0.97f * u, -1 / exponent);
  }
  std::sort(out.begin(), out.end(), std::greater<float>());
  const float u = uniform(world.rng);
  const std::size_t boosted = std::min(n, static_cast<std::size_t>(to_int<int>(2.99f * u)) + 1);
  for (std::size_t i = 0; i < boosted; ++i) {
    const float ui = uniform(world.rng);
    out[i] *= 2.5f + 1.5f * ui - 0.6f * static_cast<float>(i);
  }
  // The boost can lift a later size past an earlier one; callers take the largest first.
  std::sort(out.begin(), out.end(), std::greater<float>());
  float sum = 0;
  for (const float w : out) sum += w;
  for (float& w : out) w = w / sum * total;
}

std::vector<float> fragment_sizes(World& world, std::size_t n, float total) {
  std::vector<float> sizes(n);
  fragment_sizes(world, total, sizes);
  return sizes;
}

void land_particle(World& world, const Landing& landing) {
  if (!landing.run) return;
  if (landing.direct) {
    land_on_pile(world, *landing.run, landing.ix, landing.amount);
    return;
  }
  switch (landing.particle.kind) {
    case ParticleKind::Flake:
      land_flake(world, landing);
      break;
    case ParticleKind::Spray:
      land_on_pile(world, *landing.run, landing.ix, landing.particle.amount);
      break;
    case ParticleKind::Puff:
    case ParticleKind::Drop:
      break;
    case ParticleKind::FallingIcicle:
      land_icicle(world, landing);
      break;
    case ParticleKind::Clump:
      land_clump(world, landing);
      break;
  }
}

}  // namespace korvel
