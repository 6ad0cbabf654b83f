#include "sim/snowfall.h"

#include <algorithm>
#include <cmath>

#include "core/pi.h"
#include "sim/point_in.h"
#include "sim/rng.h"
#include "sim/sim.h"
#include "sim/wind.h"

namespace korvel {

namespace {

// The seeding fills the screen with at most this many flakes.
constexpr float MAX_SEED_FLAKES = 8000;

// Flakes per second across all monitors, before the storm: rate x 22 per 1920 s px of width,
// over 0.605 (the share of flakes that are middle-layer).
float flakes_per_second(const World& world, float rate, float width) {
  return rate * 22 * width / (world.scale * 1920) / 0.605f;
}

float total_width(const std::vector<Monitor>& monitors) {
  float w = 0;
  for (const Monitor& m : monitors) w += static_cast<float>(m.rect.r - m.rect.l);
  return w;
}

// The monitor in which a pick along the monitors' joined widths falls, and the pick within it.
struct Picked {
  const Monitor* monitor;
  std::int64_t offset;
};

Picked pick_monitor(const std::vector<Monitor>& monitors, float u, float width) {
  std::int64_t pick = to_int<std::int64_t>(u * width);
  for (const Monitor& m : monitors) {
    const std::int64_t w = m.rect.r - m.rect.l;
    if (pick < w) return {&m, pick};
    pick -= w;
  }
  // u x width can round up to the whole width: the pick then belongs at the last column.
  const Monitor& last = monitors.back();
  return {&last, std::max<std::int64_t>(last.rect.r - last.rect.l - 1, 0)};
}

// A front-layer flake fed from the top is dropped when its fall would cross the foreground
// window: it would pass in front of the window the user is working in.
bool crosses_foreground(const World& world, const Particle& flake) {
  if (!world.foreground || !(flake.depth > FRONT_LAYER_ABOVE)) return false;
  const Rect& f = *world.foreground;
  const float tb = std::max(0.0f, (static_cast<float>(f.b) - flake.y) / flake.fall_speed);
  if (tb <= 0) return false;
  const float tt = std::max(0.0f, (static_cast<float>(f.t) - flake.y) / flake.fall_speed);
  const float wx = wind_at(world, flake.x, flake.y).x * flake.response;
  const float x1 = flake.x + tt * wx;
  const float x2 = flake.x + tb * wx;
  const float margin = 8 * world.scale + 16 * world.scale * flake.sway_amp;
  return std::max(x1, x2) + margin > static_cast<float>(f.l) && std::min(x1, x2) - margin < static_cast<float>(f.r);
}

// Whether the side through which blizzard flakes enter monitor m is an outer edge of the
// desktop. Where another monitor continues beyond it, flakes entering there would appear out of
// thin air inside that neighbour, a visible seam in the middle of the desktop.
bool side_is_outer(const std::vector<Monitor>& monitors, const Monitor& m, bool from_left) {
  for (const Monitor& n : monitors) {
    if (&n == &m || !(n.rect.t < m.rect.b && m.rect.t < n.rect.b)) continue;
    if (from_left ? (n.rect.l < m.rect.l && m.rect.l <= n.rect.r) : (n.rect.l <= m.rect.r && m.rect.r < n.rect.r)) {
      return false;
    }
  }
  return true;
}

}  // namespace

Particle spawn_flake(World& world, float x, float y) {
  const float s = world.scale;
  const float u1 = uniform(world.rng);  // layer
  const float u2 = uniform(world.rng);  // size
  const float u3 = uniform(world.rng);
  const float u4 = uniform(world.rng);
  const float u5 = uniform(world.rng);
  const float u6 = uniform(world.rng);
  const float u7 = uniform(world.rng);
  Particle p;
  p.x = x;
  p.y = y;
  p.phase = 2 * PI * u3;
  p.sway_freq = 0.5f + 1.1f * u4;
  p.angle = 2 * PI * u5;
  p.spin = 0.7f * (2 * u6 - 1);
  p.life = -1;
  p.kind = ParticleKind::Flake;
  if (u1 < 0.365f) {
    // Back layer: small, faint and slow, behind every window.
    p.depth = 0.294f * u7;
    const float f = p.depth / 0.3f;
    p.radius = s * (0.32f + 0.36f * f + 0.14f * u2);
    const float u8 = uniform(world.rng);
    p.alpha = 0.1f + 0.2f * f + 0.06f * u8;
    const float u9 = uniform(world.rng);
    p.fall_speed = s * (10 + 10 * f + 4 * u9);
    p.sway_amp = 0.3f + 0.35f * f;
    p.response = 0.3f + 0.35f * f;
  } else if (u1 < 0.97f) {
    // Middle layer: the flakes that land on windows and carry snow.
    p.depth = 0.301f + 0.498f * u7;
    const float g = 0.85f + 0.6f * (p.depth - 0.3f);
    const float r = s * (0.7f + 1.9f * u2 * u2) * g;
    p.radius = r;
    const float u8 = uniform(world.rng);
    p.alpha = 0.55f + 0.45f * u8;
    const float u9 = uniform(world.rng);
    p.fall_speed = (0.9f + 0.66f * (g - 0.85f)) * (s * (28 + 16 * r / s + 14 * u9));
    p.sway_amp = 1;
    p.response = 0.45f + 0.55f * std::min(p.fall_speed / (40 * s), 1.6f);
    const float q = r / (s * g * 1.3f);
    p.amount = 2.4f * s * s * (q * q);
    if (r > 2 * s) {
      const float u10 = uniform(world.rng);
      p.crystal = u10 < 0.35f ? 1 : 0;
    }
  } else {
    // Front layer: large, fast flakes in front of everything.
    p.depth = 0.802f + 0.198f * u7;
    const float h = (p.depth - 0.8f) / 0.2f;
    const float u8 = uniform(world.rng);
    const float u9 = uniform(world.rng);
    if (u8 >= 0.1f) {
      p.radius = s * (2.6f * u2 + 4 * h + 4.6f);
      p.alpha = 0.29f - 0.1f * h + 0.08f * u9;
    } else {
      p.radius = s * (15 + 9 * u2);
      p.alpha = 0.1f + 0.06f * u9;
    }
    const float u10 = uniform(world.rng);
    p.fall_speed = s * (105 + 70 * h + 25 * u10);
    p.sway_amp = 2.4f + 1.2f * h;
    p.response = 1.5f + 0.5f * h;
    if (u2 > 0.5f && p.radius < 8 * s) {
      const float u11 = uniform(world.rng);
      p.crystal = u11 < 0.3f ? 1 : 0;
    }
  }
  p.vy = p.fall_speed;
  return p;
}

void seed_snow(World& world, const FrameInput& input) {
  if (world.seeded || world.monitors.empty()) return;
  world.seeded = true;
  if (!(input.rate > 0)) return;
  const float s = world.scale;
  float mean_height = 0;
  for (const Monitor& m : world.monitors) mean_height += static_cast<float>(m.rect.b - m.rect.t);
  mean_height /= static_cast<float>(world.monitors.size());
  const float width = total_width(world.monitors);
  const float per_second = flakes_per_second(world, input.rate, width) * (3 * world.storm + 1);
  const float count = std::min(MAX_SEED_FLAKES, mean_height * per_second / (s * 45));
  const std::uint32_t n = count > 0 ? to_int<std::uint32_t>(count) : 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (!(width > 0)) break;
    const float u = uniform(world.rng);
    const Picked at = pick_monitor(world.monitors, u, width);
    const Rect& m = at.monitor->rect;
    const float x = static_cast<float>(m.l + at.offset);
    const float v = uniform(world.rng);
    const float y = static_cast<float>(m.t) + v * (static_cast<float>(at.monitor->work.b - m.t) - 4);
    Particle flake = spawn_flake(world, x, y);
    if (crosses_foreground(world, flake)) continue;
    world.particles.push_back(flake);
  }
}

void snowfall(World& world, const FrameInput& input) {
  if (!(input.rate > 0)) {
    world.spawn_acc = 0;
    return;
  }
  const float s = world.scale;
  const float width = total_width(world.monitors);
  world.spawn_acc += (3 * world.storm + 1) * flakes_per_second(world, input.rate, width) * world.dt;
  // No frame can take more flakes than the list holds. Past 2^24 owed, taking one no longer
  // lowers the count, so without the bound a huge amount whose flakes keep falling on a paused
  // monitor would never end the frame.
  world.spawn_acc = std::min(world.spawn_acc, static_cast<float>(MAX_PARTICLES));
  while (world.spawn_acc >= 1) {
    world.spawn_acc -= 1;
    if (world.particles.size() > MAX_PARTICLES - 1) {
      world.spawn_acc = 0;
      return;
    }
    if (world.monitors.empty() || !(width > 0)) return;
    const float u = uniform(world.rng);
    const Picked at = pick_monitor(world.monitors, u, width);
    const Monitor& monitor = *at.monitor;
    const Rect& m = monitor.rect;
    float x = static_cast<float>(m.l + at.offset);

    bool side = false;
    if (world.storm > 0.05f) {
      const float v = uniform(world.rng);
      side = v < 0.6f * world.storm && side_is_outer(world.monitors, monitor, world.drift > 0);
    }
    if (side) {
      const float x0 = world.drift > 0 ? static_cast<float>(m.l) - 8 * s : static_cast<float>(m.r) + 8 * s;
      const float w = uniform(world.rng);
      const float y = static_cast<float>(m.t) + 0.9f * w * static_cast<float>(m.b - m.t);
      if (point_in_any(world.paused, x0 + 16 * world.drift * s, y)) continue;
      Particle flake = spawn_flake(world, x0, y);
      flake.vx = wind_at(world, x0, y).x;
      if (flake.depth > FRONT_LAYER_ABOVE && world.foreground && static_cast<float>(world.foreground->t) - 30 * s < y &&
          y < static_cast<float>(world.foreground->b)) {
        continue;
      }
      world.particles.push_back(flake);
    } else {
      if (point_in_any(world.paused, x, static_cast<float>(m.t + 1))) continue;
      const float w = uniform(world.rng);
      const float y = static_cast<float>(m.t) - 6 * s - 10 * s * w;
      x -= 0.6f * world.gust;  // flakes start upwind of a gust
      Particle flake = spawn_flake(world, x, y);
      if (crosses_foreground(world, flake)) continue;
      world.particles.push_back(flake);
    }
  }
}

}  // namespace korvel
