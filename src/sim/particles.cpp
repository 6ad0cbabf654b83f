#include <algorithm>
#include <cmath>
#include <numbers>

#include "sim/particle.h"
#include "sim/fast_sin.h"
#include "sim/landing.h"
#include "sim/point_in.h"
#include "sim/rng.h"
#include "sim/sim.h"
#include "sim/wind.h"

namespace korvel {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
// Flakes and spray never move faster than this (times s).
constexpr float MAX_AIR_SPEED = 900;
// The cursor pushes clumps, puffs and spray within this distance (times s).
constexpr float PUSH_REACH = 80;
// Particles this far beyond the screen are gone; the margins are not scaled.
constexpr float BOUND_SIDE = 300, BOUND_ABOVE = 3000, BOUND_BELOW = 30;

// The one place where a particle reaches the snow of a pile: what becomes of it and of the pile
// is the landing code's. The particle phase removes the particle afterwards in every case.
void hand_to_landing(World& world, const Landing& landing) { land_particle(world, landing); }

bool strictly_inside(const Rect& f, float x, float y) {
  return static_cast<float>(f.l) < x && x < static_cast<float>(f.r) && static_cast<float>(f.t) < y &&
         y < static_cast<float>(f.b);
}

// The depth of a window's surface: that of the first surface with its handle, 1 without one.
float surface_depth(const World& world, std::uint64_t window) {
  for (const Surface& s : world.surfaces) {
    if (s.window == window) return s.depth;
  }
  return 1.0f;
}

// The spray flow: a smooth function whose slopes turn the spray in slow swirls.
struct Flow {
  float a07, a05, a13;  // clock angles 0.7 t, -0.5 t, 1.3 t
  float at(float px, float py) const {
    return sin_f32(2.1f * px + a07) * std::cos(1.7f * py + a05) + 0.5f * sin_f32(4.3f * px - 3.1f * py + a13);
  }
};

// What the phase needs of the World once, before the particle loop.
struct Frame {
  WindField wind;
  Flow flow;
  float s, dt;
  double t;
  bool push;       // the cursor pushes clumps, puffs and spray
  Vec2 cursor;
  Vec2 cursor_vel;
  float left, top, right, bottom;  // removal bounds
};

enum class Fate { Keep, Remove };

// A clump meeting the windows in front of it: caught by a window that rose into it, stopped at
// a side (clinging), stopped on an edge, or pushed out sideways by a moving window.
struct Hit {
  bool hit = false;
  Fate fate = Fate::Keep;
};

bool clump_hits(const Particle& p, const Surface& w, float x, float y) {
  return w.depth > p.depth && w.window != p.source_window && point_in_rect(w.rect, x, y);
}

bool any_clump_hit(const World& world, const Particle& p, float x, float y) {
  for (const Surface& w : world.surfaces) {
    if (clump_hits(p, w, x, y)) return true;
  }
  return false;
}

Hit collide_clump(World& world, Particle& p, float& nx, float& ny, float& vx, float& vy, std::int32_t ix) {
  if (!any_clump_hit(world, p, nx, ny)) return {};
  // a. A window that rose into the clump, or that it came down onto, catches it on its pile.
  for (const Surface& w : world.surfaces) {
    if (!clump_hits(p, w, nx, ny)) continue;
    auto pile = world.piles.find(w.window);
    if (pile == world.piles.end() || !(pile->second.prev_top + 1 > p.y)) continue;
    for (const PileRun& run : world.pile_runs) {
      if (run.kind == RunKind::Window && run.key == w.window && run.x0 <= ix && ix < run.x1) {
        Landing landing{&run, ix, 0, p, p.amount, true};
        landing.particle.x = nx;
        landing.particle.y = ny;
        hand_to_landing(world, landing);
        return {true, Fate::Remove};
      }
    }
    break;
  }
  // b. It hit a side: it stops and clings for a while, sliding down.
  if (!any_clump_hit(world, p, p.x, ny)) {
    nx = p.x;
    vx = 0;
    vy = 0;
    const float u = uniform(world.rng);
    p.cling = std::min((u + 0.5f) * world.physics.cohesion / 100 + 0.3f, 4.0f);
    return {true, Fate::Keep};
  }
  // c. It hit a top or bottom edge.
  if (!any_clump_hit(world, p, nx, p.y)) {
    ny = p.y;
    vy = 0;
    return {true, Fate::Keep};
  }
  // d. It was already inside: only a window moving sideways pushes it out.
  for (const Surface& w : world.surfaces) {
    if (!clump_hits(p, w, nx, ny)) continue;
    auto pile = world.piles.find(w.window);
    if (pile == world.piles.end()) return {true, Fate::Remove};
    const float dx = static_cast<float>(pile->second.rect.l) - pile->second.prev_left;
    const float m = std::fabs(dx) + 4;
    const float wv = dx / std::max(world.dt, 0.001f);
    if (dx > 0 && static_cast<float>(w.rect.r) - nx <= m) {
      nx = static_cast<float>(w.rect.r) + 0.5f;
      vx = wv;
      return {true, Fate::Keep};
    }
    if (dx < 0 && nx - static_cast<float>(w.rect.l) <= m) {
      nx = static_cast<float>(w.rect.l) - 0.5f;
      vx = wv;
      return {true, Fate::Keep};
    }
    return {true, Fate::Remove};
  }
  return {true, Fate::Remove};
}

// The pile whose window rectangle is the foreground window's.
const Pile* foreground_pile(const World& world, const Rect& f, std::uint64_t& window) {
  for (const auto& [hwnd, pile] : world.piles) {
    if (pile.rect == f) {
      window = hwnd;
      return &pile;
    }
  }
  return nullptr;
}

// The landing search: the highest snow surface among the pile runs that the particle crossed.
const PileRun* find_landing(const World& world, const Particle& p, float ny, std::int32_t ix, float& surface) {
  const float reach = 26 * world.scale + 2;
  const PileRun* best = nullptr;
  for (const PileRun& run : world.pile_runs) {
    if (!(run.x0 <= ix && ix < run.x1)) continue;
    const float base = static_cast<float>(run.base);
    if (!(p.y <= base + 1 && ny >= base - reach)) continue;
    if (run.kind == RunKind::Window &&
        (run.key == p.source_window || !(p.depth < surface_depth(world, run.key)))) {
      continue;
    }
    const float s = base - column_height_at(run_heights(world, run), run.origin, ix);
    if (ny >= s && (!best || s < surface)) {
      best = &run;
      surface = s;
    }
  }
  return best;
}

// Whether a middle-layer flake inside window rectangles still has a pile line below it within
// them; a flake that has none went behind those windows.
bool pile_line_below(const World& world, float x, float y) {
  bool inside = false;
  std::int32_t bottom = 0;
  for (const Surface& s : world.surfaces) {
    if (point_in_rect(s.rect, x, y)) {
      bottom = inside ? std::max(bottom, s.rect.b) : s.rect.b;
      inside = true;
    }
  }
  if (!inside) return true;
  for (const PileRun& run : world.pile_runs) {
    if (run.kind == RunKind::Window && static_cast<float>(run.x0) <= x && x < static_cast<float>(run.x1) &&
        static_cast<float>(run.base) > y && run.base <= bottom) {
      return true;
    }
  }
  return false;
}

// Gone behind a window in front of it.
bool covered(const World& world, const Particle& p, float x, float y) {
  for (const Surface& s : world.surfaces) {
    if (s.depth > p.depth && s.window != p.source_window && point_in_rect(s.rect, x, y)) return true;
  }
  return false;
}

bool in_figure(const World& world, float x, float y) {
  for (const FigureCircle& c : world.figure_circles) {
    if ((x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) < c.r * c.r) return true;
  }
  return false;
}

Fate move_particle(World& world, const Frame& fr, Particle& p, Vec2 wind, float sway) {
  if (point_in_any(world.paused, p.x, p.y)) return Fate::Keep;  // frozen until the pause ends
  const float s = fr.s, dt = fr.dt;
  float vx = p.vx, vy = p.vy;

  switch (p.kind) {
    case ParticleKind::Flake: {
      const Vec2 w = wind;
      const float tx = w.x * p.response + 16 * s * p.sway_amp * sway;
      const float ty = p.fall_speed + w.y * p.response;
      const float k = std::min(1.5f * dt, 1.0f);
      vx += (tx - vx) * k;
      vy += (ty - vy) * k;
      p.angle += p.spin * dt;
      break;
    }
    case ParticleKind::Clump:
      if (p.cling > 0) {
        p.cling -= dt;
        vx = 0;
        vy = 22 * s;  // slides down the window's side
        break;
      } else {
        const float e = p.length > 0 ? p.length / 2 : std::sqrt(2 * p.amount / PI);
        vy += p.response * 1500 * s * dt;
        const float q = std::sqrt(vx * vx + vy * vy);
        if (q > 1) {
          // Air drag toward the terminal speed of a lump of this size and density.
          const float vt = 150 * s * std::sqrt(std::max(e / (150 * s), 0.0001f) * 8 * world.physics.density * 9.81f / 3.6f);
          const float d = std::min((q / vt) * (q / vt) * 1500 * s * dt, 0.5f * q);
          vx -= d * vx / q;
          vy -= d * vy / q;
        }
        p.grace -= dt;
        if (!(p.grace > 0) && p.source_window != 0) {
          auto pile = world.piles.find(p.source_window);
          if (pile == world.piles.end() || !point_in_rect(pile->second.rect, p.x, p.y)) p.source_window = 0;
        }
      }
      break;
    case ParticleKind::Puff:
      p.life -= dt;
      if (p.life <= 0) return Fate::Remove;
      vx = vx - 2 * vx * dt;
      vy = vy + 300 * s * dt;
      break;
    case ParticleKind::Spray: {
      const Vec2 w = wind;
      const float px = p.x / (50 * s), py = p.y / (50 * s);
      const float fx = (fr.flow.at(px + 0.01f, py) - fr.flow.at(px - 0.01f, py)) / 0.02f;
      const float fy = (fr.flow.at(px, py + 0.01f) - fr.flow.at(px, py - 0.01f)) / 0.02f;
      p.life -= dt;
      if (p.life <= 0) return Fate::Remove;
      const float flutter = world.physics.flutter;
      const float tx = 1.25f * w.x + 18 * s * flutter * fy;
      const float ty = 2 * w.y + 16 * s - 18 * s * flutter * fx;
      vx += (tx - vx) * std::min(2.2f * dt, 1.0f);
      vy += (ty - vy) * std::min(0.9f * dt, 1.0f);
      break;
    }
    case ParticleKind::Drop:
      vy = std::min(vy + 1100 * s * dt, 1600 * s);
      break;
    case ParticleKind::FallingIcicle:
      vy = std::min(vy + 1500 * s * dt, 2200 * s);
      p.angle += p.spin * dt;
      break;
  }

  if (fr.push && p.kind != ParticleKind::Flake) {
    const float dx = p.x - fr.cursor.x, dy = p.y - fr.cursor.y;
    const float d2 = dx * dx + dy * dy;
    const float reach = PUSH_REACH * s;
    if (d2 > 0.01f && d2 < reach * reach) {
      const float d = std::sqrt(d2);
      const float k = 1 - d / reach;
      const bool heavy = p.kind == ParticleKind::Clump || p.kind == ParticleKind::Drop || p.kind == ParticleKind::FallingIcicle;
      const float f = heavy ? 0.3f : 1.0f;
      vx += f * (dx / d * 1400 * k * k * s * dt + 3 * k * fr.cursor_vel.x * dt);
      vy += f * (dy / d * 1400 * k * k * s * dt + 3 * k * fr.cursor_vel.y * dt);
    }
  }

  if (p.kind == ParticleKind::Flake || p.kind == ParticleKind::Spray) {
    const float q = std::sqrt(vx * vx + vy * vy);
    if (q > MAX_AIR_SPEED * s) {
      vx *= MAX_AIR_SPEED * s / q;
      vy *= MAX_AIR_SPEED * s / q;
    }
  }

  float nx = p.x + vx * dt;
  float ny = p.y + vy * dt;
  const bool middle = is_middle_flake(p);
  bool search = true;

  if (world.foreground) {
    const Rect& f = *world.foreground;
    const float fl = static_cast<float>(f.l), ft = static_cast<float>(f.t), fr_ = static_cast<float>(f.r);
    if (p.kind == ParticleKind::Spray && strictly_inside(f, nx, ny) && !strictly_inside(f, p.x, p.y)) {
      if (ft >= p.y) {
        // Came from above: it slides along the top edge toward the nearer end.
        ny = ft - 0.5f;
        vy = 0;
        const float speed = std::max(std::fabs(vx), 50 * s);
        vx = nx - fl < fr_ - nx ? -speed : speed;
        search = false;
      } else {
        nx = p.x > fl ? fr_ + 0.5f : fl - 0.5f;
        vx = 0;
      }
    } else if (is_back_flake(p)) {
      // Back flakes pass behind every window but the one the user works in.
      std::uint64_t window = 0;
      if (const Pile* pile = foreground_pile(world, f, window)) {
        const std::int32_t ix = to_int<std::int32_t>(nx);
        for (const PileRun& run : world.pile_runs) {
          if (run.kind != RunKind::Window || run.key != window || !(run.x0 <= ix && ix < run.x1)) continue;
          const float line = static_cast<float>(run.base) - column_height_at(&pile->heights, run.origin, ix);
          if (ny >= line && p.y <= line + 0.5f) {
            const float r = std::min(p.radius / s, 2.6f) / 1.3f;
            Landing landing{&run, ix, line, p, 2.4f * s * s * r * r, true};
            landing.particle.x = nx;
            landing.particle.y = ny;
            hand_to_landing(world, landing);
            return Fate::Remove;
          }
          break;
        }
      }
      if (point_in_rect(f, nx, ny)) return Fate::Remove;
    }
  }

  const bool lands = middle || (p.kind != ParticleKind::Flake && p.kind != ParticleKind::Puff);
  const std::int32_t ix = to_int<std::int32_t>(nx);
  if (search && vy > 0 && lands) {
    float surface = 0;
    if (const PileRun* run = find_landing(world, p, ny, ix, surface)) {
      Landing landing{run, ix, surface, p, p.amount, false};
      landing.particle.x = nx;
      landing.particle.y = ny;
      landing.particle.vx = vx;
      landing.particle.vy = vy;
      hand_to_landing(world, landing);
      return Fate::Remove;
    }
  }

  bool decided = false;
  if (p.kind == ParticleKind::Clump) {
    const Hit hit = collide_clump(world, p, nx, ny, vx, vy, ix);
    if (hit.hit && hit.fate == Fate::Remove) return Fate::Remove;
    decided = hit.hit;
  }
  if (!decided) {
    if (middle && in_figure(world, nx, ny)) return Fate::Remove;
    if (!is_back_flake(p) && !is_front_flake(p) && covered(world, p, nx, ny)) return Fate::Remove;
    if (middle && !pile_line_below(world, nx, ny)) return Fate::Remove;
    const bool light = p.kind == ParticleKind::Flake || p.kind == ParticleKind::Puff || p.kind == ParticleKind::Spray;
    if (light && point_in_any(world.paused, nx, ny)) return Fate::Remove;
    if (nx < fr.left || ny < fr.top || nx > fr.right || ny > fr.bottom) return Fate::Remove;
  }

  p.x = nx;
  p.y = ny;
  p.vx = vx;
  p.vy = vy;
  return Fate::Keep;
}

}  // namespace

float front_depth_at(const World& world, float x, float y) {
  float depth = 0.5f;
  for (const Surface& s : world.surfaces) {
    const float d = s.depth + 0.001f;
    if (point_in_rect(s.rect, x, y) && d > depth) depth = d;
  }
  return depth;
}

void spawn_clump(World& world, float x, float y, float vx, float vy, float amount) {
  if (world.particles.size() >= MAX_PARTICLES || !(amount > 0)) return;
  const float s = world.scale;
  Particle p = particle_at(ParticleKind::Clump, x, y, vx, vy);
  p.radius = std::clamp(std::sqrt(2 * amount / PI), 0.9f * s, 3.4f * s);
  p.depth = front_depth_at(world, x, y);
  const float u = uniform(world.rng);
  p.response = 0.85f + 0.3f * u;
  p.alpha = 1;
  p.amount = amount;
  p.life = -1;
  world.particles.push_back(p);
}

void spawn_spray(World& world, float x, float y, float vx, float vy, float life) {
  if (world.particles.size() >= MAX_PARTICLES) return;
  Particle p = particle_at(ParticleKind::Spray, x, y, vx, vy);
  const float u1 = uniform(world.rng);
  p.radius = (0.6f + 0.7f * u1) * world.scale;
  p.depth = front_depth_at(world, x, y);
  const float u2 = uniform(world.rng);
  p.alpha = 0.5f + 0.3f * u2;
  p.response = 1;
  p.life = life;
  world.particles.push_back(p);
}

void spawn_puff(World& world, float x, float y, float vx, float vy) {
  if (world.particles.size() >= MAX_PARTICLES) return;
  Particle p = particle_at(ParticleKind::Puff, x, y, vx, vy);
  const float u1 = uniform(world.rng);
  p.radius = (0.8f + 0.9f * u1) * world.scale;
  p.depth = front_depth_at(world, x, y);
  const float u2 = uniform(world.rng);
  p.life = 0.25f + 0.35f * u2;
  p.alpha = 0.8f;
  p.response = 1;
  world.particles.push_back(p);
}

bool add_splat(World& world, const Splat& splat) {
  if (world.splats.size() >= MAX_SPLATS) return false;
  world.splats.push_back(splat);
  return true;
}

void age_splats(World& world) {
  for (Splat& s : world.splats) s.age += world.dt;
  std::erase_if(world.splats, [](const Splat& s) { return !(s.life > s.age); });
}

void update_particles(World& world) {
  // The particles of this step are moved from the spare list; those spawned meanwhile go into
  // the World's (empty) list, so the spawn limit counts only them and they first move next step.
  std::swap(world.particles, world.particle_spare);
  world.particles.clear();
  std::vector<Particle>& live = world.particle_spare;

  Frame fr;
  fr.wind = wind_field(world);
  fr.flow = {clock_angle(world.time, 0.7), clock_angle(world.time, -0.5), clock_angle(world.time, 1.3)};
  fr.s = world.scale;
  fr.dt = world.dt;
  fr.t = world.time;
  fr.push = world.cursor.present == 1 && !world.held && world.held_tree.held_tree_item == -1;
  fr.cursor = {world.cursor.x, world.cursor.y};
  fr.cursor_vel = world.cursor_vel;
  fr.left = static_cast<float>(world.screen.l) - BOUND_SIDE;
  fr.right = static_cast<float>(world.screen.r) + BOUND_SIDE;
  fr.top = static_cast<float>(world.screen.t) - BOUND_ABOVE;
  fr.bottom = static_cast<float>(world.screen.b) + BOUND_BELOW;

  // The wind and the flakes' sway for the whole list first, in plain arrays: the sines then run
  // in vectorised loops instead of a long chain inside the branchy loop below.
  ParticleScratch& sc = world.particle_scratch;
  const std::size_t n = live.size();
  for (std::vector<float>* v : {&sc.x, &sc.y, &sc.wx, &sc.wy, &sc.sway}) v->resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    sc.x[i] = live[i].x;
    sc.y[i] = live[i].y;
    sc.sway[i] = live[i].phase + clock_angle(fr.t, live[i].sway_freq);
  }
  wind_at_each(fr.wind, sc.x.data(), sc.y.data(), sc.wx.data(), sc.wy.data(), n);
  sin_each(sc.sway.data(), n);

  // Removal by swap: the last unprocessed particle takes the freed slot and is processed next.
  std::size_t i = 0;
  while (i < live.size()) {
    if (move_particle(world, fr, live[i], {sc.wx[i], sc.wy[i]}, sc.sway[i]) == Fate::Keep) {
      ++i;
      continue;
    }
    const std::size_t last = live.size() - 1;
    if (i < last) {
      live[i] = live[last];
      sc.wx[i] = sc.wx[last];
      sc.wy[i] = sc.wy[last];
      sc.sway[i] = sc.sway[last];
    }
    live.pop_back();
  }

  live.insert(live.end(), world.particles.begin(), world.particles.end());
  world.particles.clear();
  std::swap(world.particles, world.particle_spare);
}

}  // namespace korvel
