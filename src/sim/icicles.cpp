#include "sim/icicles.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sim/point_in.h"
#include "sim/rng.h"
#include "sim/column_max.h"
#include "sim/sim.h"

namespace korvel {

namespace {

// Icicles shorter than this (times s) melt away as they come loose.
constexpr float SHORTEST_FALLING = 2;
// Snow deeper on average than this (times s), for longer than LADEN_SECONDS, grows icicles, at
// ICICLES_PER_SECOND, one per ICICLE_SPACING (times s) of the edge, at most MAX_ICICLES; none
// under windows up to NARROWEST_ICICLE_WINDOW (times s) wide.
constexpr float LADEN_DEPTH = 2.5f, LADEN_SECONDS = 40, ICICLES_PER_SECOND = 0.07f;
constexpr float ICICLE_SPACING = 55, NARROWEST_ICICLE_WINDOW = 30;
constexpr std::int64_t MAX_ICICLES = ICICLE_ROOM - 1;
// Only icicles longer than this (times s) drip.
constexpr float DRIPPING_LENGTH = 6;

// Icicles need room to hang: no ground line within 12 s below the window's bottom edge.
bool room_below(const World& world, const Rect& r) {
  const std::int32_t gap = to_int<std::int32_t>(12 * world.scale);
  for (const GroundPile& g : world.ground_piles) {
    const std::int64_t end = static_cast<std::int64_t>(g.origin) + 2 * static_cast<std::int64_t>(g.heights.size());
    if (!(g.origin < r.r && r.l < end)) continue;
    if (static_cast<std::int64_t>(g.base) - r.b < gap) return false;
  }
  return true;
}

// A drop behind a window in front of its own window is not seen falling.
bool hidden_by_window_in_front(const World& world, const Drip& d) {
  for (const WindowRect& w : world.windows) {
    if (w.hwnd == d.window) return false;
    if (point_in_rect(w.rect, d.x, d.y - 2)) return true;
  }
  return false;
}

// A new icicle somewhere along the edge or, more often, near a corner; a long one may get a
// smaller sister beside it.
void grow_icicle_at_random(World& world, Pile& pile, float w) {
  const float s = world.scale;
  float x;
  const float where = uniform(world.rng);
  if (where >= 0.45f) {
    const float u = uniform(world.rng);
    x = 6 * s + u * (w - 12 * s);
  } else {
    const float u = uniform(world.rng);
    x = 6 * s + 0.18f * w * std::pow(u, 1.5f);
    const float mirror = uniform(world.rng);
    if (mirror >= 0.5f) x = w - x;
  }
  for (const Icicle& ice : pile.icicles) {
    if (std::fabs(ice.root_x - x) < 6 * s) return;
  }
  const float a = uniform(world.rng);
  const float b = uniform(world.rng);
  const float c = uniform(world.rng);
  const float d = uniform(world.rng);
  const Icicle first{x, 0.5f * s, (5 + 42 * c * c) * s, (2 + 4.5f * a) * (0.7f + 0.3f * c) * s, 3 * (2 * b - 1) * s, 2 + 6 * d};
  pile.icicles.push_back(first);
  if (!(first.full_length > 22 * s)) return;
  const float sister = uniform(world.rng);
  if (!(sister < 0.55f)) return;
  const float u = uniform(world.rng);
  const float side = uniform(world.rng);
  const float x2 = x + (side < 0.5f ? -1.0f : 1.0f) * (3.5f + 3 * u) * s;
  if (!(3 * s < x2 && x2 < w - 3 * s)) return;
  const float u1 = uniform(world.rng);
  const float u2 = uniform(world.rng);
  const float u3 = uniform(world.rng);
  pile.icicles.push_back({x2, 0.5f * s, (0.25f + 0.3f * u1) * first.full_length, 0.6f * first.width, 1.5f * (2 * u2 - 1) * s, 3 + 6 * u3});
}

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
  icicles.clear();  // keeping its storage, for the icicles that grow again
}

namespace {

std::size_t most_icicles(const World& world, float width) {
  return static_cast<std::size_t>(std::clamp(to_int<std::int64_t>(std::floor(width / (ICICLE_SPACING * world.scale))),
                                             std::int64_t{1}, std::int64_t{MAX_ICICLES}));
}

bool can_grow_icicle(const World& world, const Pile& pile, float width) {
  return room_below(world, pile.rect) && pile.icicles.size() < most_icicles(world, width) &&
         width > NARROWEST_ICICLE_WINDOW * world.scale;
}

// Below a margin under the laden depth everywhere, the mean is too: the sum need not be taken.
bool could_be_laden(const Pile& pile, float s) {
  return !(highest_column(pile.heights) < 0.99f * LADEN_DEPTH * s);
}

double mean_height(const Pile& pile) {
  double sum = 0;
  for (const float h : pile.heights) sum += h;
  return sum / static_cast<double>(std::max<std::size_t>(pile.heights.size(), 1));
}

}  // namespace

bool icicles_at_rest(const World& world) {
  for (const auto& [hwnd, pile] : world.piles) {
    if (top_centre_in_any(world.paused, pile.rect)) continue;
    for (const Icicle& ice : pile.icicles) {
      if (ice.length < ice.full_length) return false;
    }
    const float width = static_cast<float>(pile.rect.r - pile.rect.l);
    if (could_be_laden(pile, world.scale) && mean_height(pile) > LADEN_DEPTH * world.scale &&
        can_grow_icicle(world, pile, width)) {
      return false;
    }
  }
  return true;
}

void update_icicles(World& world) {
  const float s = world.scale, dt = world.dt;
  std::vector<Drip>& drips = world.pile_scratch.drips;
  drips.clear();
  // The relaxation of this frame read every pile's highest column: a pile thinner than the
  // margin everywhere need not be read again.
  std::vector<float>& crests = world.pile_scratch.crests;
  const bool known = crests.size() == world.piles.size();
  std::size_t at = 0;
  for (auto& [hwnd, pile] : world.piles) {
    const float crest = known ? crests[at++] : std::numeric_limits<float>::infinity();
    const Rect& r = pile.rect;
    const std::int32_t w = r.r - r.l;
    const float wf = static_cast<float>(w);
    if (top_centre_in_any(world.paused, r)) continue;

    const bool thin = crest < 0.99f * LADEN_DEPTH * s;
    if (!thin && could_be_laden(pile, s) && mean_height(pile) > LADEN_DEPTH * s) {
      pile.laden_time += dt;
    } else {
      pile.laden_time = std::max(pile.laden_time - 0.5f * dt, 0.0f);
    }

    if (pile.laden_time > LADEN_SECONDS && can_grow_icicle(world, pile, wf)) {
      const float u0 = uniform(world.rng);
      if (u0 < ICICLES_PER_SECOND * dt) grow_icicle_at_random(world, pile, wf);
    }

    for (Icicle& ice : pile.icicles) {
      if (ice.length < ice.full_length) ice.length = std::min(ice.length + ice.full_length * dt / 100, ice.full_length);
    }

    for (Icicle& ice : pile.icicles) {
      if (!world.melt) {
        ice.drip_timer = std::max(ice.drip_timer, 1.0f);  // the first drop comes a while after the thaw starts
        continue;
      }
      if (!(ice.length > DRIPPING_LENGTH * s)) continue;
      ice.drip_timer -= dt;
      if (ice.drip_timer <= 0) {
        const float u = uniform(world.rng);
        ice.drip_timer = 2.5f + 6 * u;
        drips.push_back({static_cast<float>(r.l) + ice.root_x + ice.bend, static_cast<float>(r.b) + ice.length + 1, hwnd});
      }
    }
  }

  for (const Drip& d : drips) {
    if (world.particles.size() >= MAX_PARTICLES) break;
    if (hidden_by_window_in_front(world, d)) continue;
    Particle p;
    p.kind = ParticleKind::Drop;
    p.x = d.x;
    p.y = d.y;
    p.vy = 20 * s;
    p.radius = s;
    p.alpha = 0.85f;
    p.depth = 0.5f;
    p.response = 1;
    p.life = -1;
    world.particles.push_back(p);
  }
  drips.clear();
  crests.clear();
}

}  // namespace korvel
