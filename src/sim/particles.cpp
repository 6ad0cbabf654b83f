#include <algorithm>
#include <cmath>

#include "core/pi.h"
#include "sim/particle.h"
#include "sim/fast_sin.h"
#include "sim/landing.h"
#include "sim/point_in.h"
#include "sim/rng.h"
#include "sim/sim.h"
#include "sim/wind.h"
#include "sim/window_index.h"

namespace korvel {

namespace {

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
  const Pile* fg_pile = nullptr;   // the foreground window's pile, when it has one
  std::uint64_t fg_window = 0;     // its window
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

// The surfaces whose rectangle may hold the point, in list order.
std::span<const std::uint32_t> surfaces_near(const World& world, float x, float y) {
  return grid_items_at(world.window_index.surface_grid, x, y);
}

bool any_clump_hit(const World& world, const Particle& p, float x, float y) {
  for (const std::uint32_t i : surfaces_near(world, x, y)) {
    if (clump_hits(p, world.surfaces[i], x, y)) return true;
  }
  return false;
}

// The first window run of the window (in list order) whose stretch holds the column ix.
const PileRun* first_window_run_at(const World& world, std::uint64_t window, std::int32_t ix) {
  const RectGrid& g = world.window_index.run_grid;
  const std::int64_t col = grid_col(g, static_cast<double>(ix));
  if (col < 0) return nullptr;
  const PileRun* first = nullptr;
  std::uint32_t first_index = 0;
  for (std::int64_t row = 0; row < g.rows; ++row) {
    for (const std::uint32_t i : grid_cell(g, col, row)) {
      const PileRun& run = world.pile_runs[i];
      if (run.kind == RunKind::Window && run.key == window && run.x0 <= ix && ix < run.x1 && (!first || i < first_index)) {
        first = &run;
        first_index = i;
      }
    }
  }
  return first;
}

Hit collide_clump(World& world, Particle& p, float& nx, float& ny, float& vx, float& vy, std::int32_t ix) {
  if (!any_clump_hit(world, p, nx, ny)) return {};
  // a. A window that rose into the clump, or that it came down onto, catches it on its pile.
  for (const std::uint32_t i : surfaces_near(world, nx, ny)) {
    const Surface& w = world.surfaces[i];
    if (!clump_hits(p, w, nx, ny)) continue;
    auto pile = world.piles.find(w.window);
    if (pile == world.piles.end() || !(pile->second.prev_top + 1 > p.y)) continue;
    if (const PileRun* run = first_window_run_at(world, w.window, ix)) {
      {
        Landing landing{run, ix, 0, p, p.amount, true};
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
  for (const std::uint32_t i : surfaces_near(world, nx, ny)) {
    const Surface& w = world.surfaces[i];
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
// Over the runs near the column and between the old position and the new one's reach, so the
// highest surface wins, the first in list order among equal ones.
const PileRun* find_landing(const World& world, const Particle& p, float ny, std::int32_t ix, float& surface) {
  const float reach = 26 * world.scale + 2;
  const WindowIndex& index = world.window_index;
  const RectGrid& g = index.run_grid;
  const std::int64_t col = grid_col(g, static_cast<double>(ix));
  if (col < 0) return nullptr;
  // A margin of a pixel each way keeps every run the float tests below may take.
  const RowRange rows = grid_rows(g, static_cast<double>(p.y) - 2, static_cast<double>(ny) + reach + 2);
  const PileRun* best = nullptr;
  std::uint32_t best_index = 0;
  for (std::int64_t row = rows.first; row <= rows.last; ++row) {
    for (const std::uint32_t i : grid_cell(g, col, row)) {
      const PileRun& run = world.pile_runs[i];
      if (!(run.x0 <= ix && ix < run.x1)) continue;
      const float base = static_cast<float>(run.base);
      if (!(p.y <= base + 1 && ny >= base - reach)) continue;
      if (run.kind == RunKind::Window && (run.key == p.source_window || !(p.depth < index.run_depth[i]))) continue;
      const float s = base - column_height_at(run_heights(world, run), run.origin, ix);
      if (ny >= s && (!best || s < surface || (s == surface && i < best_index))) {
        best = &run;
        best_index = i;
        surface = s;
      }
    }
  }
  return best;
}

// Whether a middle-layer flake inside window rectangles still has a pile line below it within
// them; a flake that has none went behind those windows.
bool pile_line_below(const World& world, float x, float y) {
  bool inside = false;
  std::int32_t bottom = 0;
  for (const std::uint32_t i : surfaces_near(world, x, y)) {
    const Surface& s = world.surfaces[i];
    if (point_in_rect(s.rect, x, y)) {
      bottom = inside ? std::max(bottom, s.rect.b) : s.rect.b;
      inside = true;
    }
  }
  if (!inside) return true;
  const RectGrid& g = world.window_index.run_grid;
  const std::int64_t col = grid_col(g, x);
  if (col < 0) return false;
  const RowRange rows = grid_rows(g, static_cast<double>(y) - 1, static_cast<double>(bottom));
  for (std::int64_t row = rows.first; row <= rows.last; ++row) {
    for (const std::uint32_t i : grid_cell(g, col, row)) {
      const PileRun& run = world.pile_runs[i];
      if (run.kind == RunKind::Window && static_cast<float>(run.x0) <= x && x < static_cast<float>(run.x1) &&
          static_cast<float>(run.base) > y && run.base <= bottom) {
        return true;
      }
    }
  }
  return false;
}

// Gone behind a window in front of it.
bool covered(const World& world, const Particle& p, float x, float y) {
  for (const std::uint32_t i : surfaces_near(world, x, y)) {
    const Surface& s = world.surfaces[i];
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

// Flakes follow their target velocity at this rate, per second.
constexpr float FLAKE_FOLLOW = 1.5f;
// A flake sways this far sideways (times s and its sway amplitude), px/s.
constexpr float SWAY_SPEED = 16;
// Clumps fall under this gravity (times s and their response), px/s^2; a metre is 150 s px.
constexpr float CLUMP_GRAVITY = 1500, METRE = 150, GRAVITY = 9.81f;
// A clump clinging to a window's side slides down at this speed (times s), px/s.
constexpr float CLING_SLIDE = 22;
// Puffs lose twice their sideways speed per second and sink under this (times s), px/s^2.
constexpr float PUFF_DRAG = 2, PUFF_GRAVITY = 300;
// Spray follows its target at these rates per second, sideways and up or down, and flutters by
// SPRAY_FLUTTER (times s and the snow's flutter) across the slopes of the flow.
constexpr float SPRAY_FOLLOW_X = 2.2f, SPRAY_FOLLOW_Y = 0.9f, SPRAY_FLUTTER = 18, SPRAY_SINK = 16;
// Drops and falling icicles: gravity and the speed they stop gaining at (times s).
constexpr float DROP_GRAVITY = 1100, DROP_TOP_SPEED = 1600;
constexpr float ICICLE_GRAVITY = 1500, ICICLE_TOP_SPEED = 2200;
// The cursor's push: outward strength (times s), the share of its own velocity passed on, and
// the share that heavy particles feel.
constexpr float PUSH_STRENGTH = 1400, PUSH_CARRY = 3, HEAVY_PUSH = 0.3f;

// The new velocity of a particle by its kind, before the cursor's push; Remove when a puff's or
// spray's life runs out.
struct Motion {
  Fate fate = Fate::Keep;
  float vx = 0, vy = 0;
};

Motion move_flake(const Frame& fr, Particle& p, Vec2 wind, float sway) {
  const float tx = wind.x * p.response + SWAY_SPEED * fr.s * p.sway_amp * sway;
  const float ty = p.fall_speed + wind.y * p.response;
  const float k = std::min(FLAKE_FOLLOW * fr.dt, 1.0f);
  p.angle += p.spin * fr.dt;
  return {Fate::Keep, p.vx + (tx - p.vx) * k, p.vy + (ty - p.vy) * k};
}

// Falling with air drag toward the terminal speed of a lump of its size and density; a clump
// keeps its source window for its grace, then only while it is still over that window.
Motion move_clump(const World& world, const Frame& fr, Particle& p) {
  const float s = fr.s, dt = fr.dt;
  if (p.cling > 0) {
    p.cling -= dt;
    return {Fate::Keep, 0, CLING_SLIDE * s};  // slides down the window's side
  }
  float vx = p.vx, vy = p.vy;
  const float e = p.length > 0 ? p.length / 2 : std::sqrt(2 * p.amount / PI);
  vy += p.response * CLUMP_GRAVITY * s * dt;
  const float q = std::sqrt(vx * vx + vy * vy);
  if (q > 1) {
    const float vt = METRE * s * std::sqrt(std::max(e / (METRE * s), 0.0001f) * 8 * world.physics.density * GRAVITY / 3.6f);
    const float d = std::min((q / vt) * (q / vt) * CLUMP_GRAVITY * s * dt, 0.5f * q);
    vx -= d * vx / q;
    vy -= d * vy / q;
  }
  p.grace -= dt;
  if (!(p.grace > 0) && p.source_window != 0) {
    auto pile = world.piles.find(p.source_window);
    if (pile == world.piles.end() || !point_in_rect(pile->second.rect, p.x, p.y)) p.source_window = 0;
  }
  return {Fate::Keep, vx, vy};
}

Motion move_puff(const Frame& fr, Particle& p) {
  p.life -= fr.dt;
  if (p.life <= 0) return {Fate::Remove};
  return {Fate::Keep, p.vx - PUFF_DRAG * p.vx * fr.dt, p.vy + PUFF_GRAVITY * fr.s * fr.dt};
}

// Spray swirls across the slopes of the flow function, carried by the wind.
Motion move_spray(const World& world, const Frame& fr, Particle& p, Vec2 wind) {
  const float s = fr.s, dt = fr.dt;
  const float px = p.x / (50 * s), py = p.y / (50 * s);
  const float fx = (fr.flow.at(px + 0.01f, py) - fr.flow.at(px - 0.01f, py)) / 0.02f;
  const float fy = (fr.flow.at(px, py + 0.01f) - fr.flow.at(px, py - 0.01f)) / 0.02f;
  p.life -= dt;
  if (p.life <= 0) return {Fate::Remove};
  const float flutter = SPRAY_FLUTTER * s * world.physics.flutter;
  const float tx = 1.25f * wind.x + flutter * fy;
  const float ty = 2 * wind.y + SPRAY_SINK * s - flutter * fx;
  return {Fate::Keep, p.vx + (tx - p.vx) * std::min(SPRAY_FOLLOW_X * dt, 1.0f),
          p.vy + (ty - p.vy) * std::min(SPRAY_FOLLOW_Y * dt, 1.0f)};
}

Motion move_by_kind(const World& world, const Frame& fr, Particle& p, Vec2 wind, float sway) {
  const float s = fr.s, dt = fr.dt;
  switch (p.kind) {
    case ParticleKind::Flake:
      return move_flake(fr, p, wind, sway);
    case ParticleKind::Clump:
      return move_clump(world, fr, p);
    case ParticleKind::Puff:
      return move_puff(fr, p);
    case ParticleKind::Spray:
      return move_spray(world, fr, p, wind);
    case ParticleKind::Drop:
      return {Fate::Keep, p.vx, std::min(p.vy + DROP_GRAVITY * s * dt, DROP_TOP_SPEED * s)};
    case ParticleKind::FallingIcicle:
      p.angle += p.spin * dt;
      return {Fate::Keep, p.vx, std::min(p.vy + ICICLE_GRAVITY * s * dt, ICICLE_TOP_SPEED * s)};
  }
  return {Fate::Keep, p.vx, p.vy};
}

// The cursor pushes everything but flakes (those it pushes in its own phase) away, and along
// with its own motion.
void push_by_cursor(const Frame& fr, const Particle& p, float& vx, float& vy) {
  if (!fr.push || p.kind == ParticleKind::Flake) return;
  const float dx = p.x - fr.cursor.x, dy = p.y - fr.cursor.y;
  const float d2 = dx * dx + dy * dy;
  const float reach = PUSH_REACH * fr.s;
  if (!(d2 > 0.01f && d2 < reach * reach)) return;
  const float d = std::sqrt(d2);
  const float k = 1 - d / reach;
  const bool heavy = p.kind == ParticleKind::Clump || p.kind == ParticleKind::Drop || p.kind == ParticleKind::FallingIcicle;
  const float f = heavy ? HEAVY_PUSH : 1.0f;
  vx += f * (dx / d * PUSH_STRENGTH * k * k * fr.s * fr.dt + PUSH_CARRY * k * fr.cursor_vel.x * fr.dt);
  vy += f * (dy / d * PUSH_STRENGTH * k * k * fr.s * fr.dt + PUSH_CARRY * k * fr.cursor_vel.y * fr.dt);
}

void cap_air_speed(const Frame& fr, const Particle& p, float& vx, float& vy) {
  if (p.kind != ParticleKind::Flake && p.kind != ParticleKind::Spray) return;
  const float q = std::sqrt(vx * vx + vy * vy);
  if (q > MAX_AIR_SPEED * fr.s) {
    vx *= MAX_AIR_SPEED * fr.s / q;
    vy *= MAX_AIR_SPEED * fr.s / q;
  }
}

// What the window the user works in does: spray entering it from above slides along its top
// (no landing then: `search` is cleared) and from the side stops at it; a back-layer flake
// crossing its pile line lands there, one inside it is gone.
Fate meet_foreground(World& world, const Frame& fr, const Particle& p, float& nx, float& ny, float& vx, float& vy,
                     bool& search) {
  if (!world.foreground) return Fate::Keep;
  const Rect& f = *world.foreground;
  const float fl = static_cast<float>(f.l), ft = static_cast<float>(f.t), fr_ = static_cast<float>(f.r);
  if (p.kind == ParticleKind::Spray && strictly_inside(f, nx, ny) && !strictly_inside(f, p.x, p.y)) {
    if (ft >= p.y) {
      ny = ft - 0.5f;
      vy = 0;
      const float speed = std::max(std::fabs(vx), 50 * fr.s);
      vx = nx - fl < fr_ - nx ? -speed : speed;  // toward the nearer end
      search = false;
    } else {
      nx = p.x > fl ? fr_ + 0.5f : fl - 0.5f;
      vx = 0;
    }
    return Fate::Keep;
  }
  if (!is_back_flake(p)) return Fate::Keep;
  // Back flakes pass behind every window but the one the user works in.
  if (const Pile* pile = fr.fg_pile) {
    const std::int32_t ix = to_int<std::int32_t>(nx);
    if (const PileRun* run = first_window_run_at(world, fr.fg_window, ix)) {
      const float line = static_cast<float>(run->base) - column_height_at(&pile->heights, run->origin, ix);
      if (ny >= line && p.y <= line + 0.5f) {
        const float r = std::min(p.radius / fr.s, 2.6f) / 1.3f;
        Landing landing{run, ix, line, p, 2.4f * fr.s * fr.s * r * r, true};
        landing.particle.x = nx;
        landing.particle.y = ny;
        hand_to_landing(world, landing);
        return Fate::Remove;
      }
    }
  }
  return point_in_rect(f, nx, ny) ? Fate::Remove : Fate::Keep;
}

// Removal of a particle that did not land: gone into a figure, behind a window in front of it,
// behind a window with no pile line below it, into a paused monitor, or beyond the bounds.
bool gone_without_landing(const World& world, const Frame& fr, const Particle& p, float nx, float ny) {
  const bool middle = is_middle_flake(p);
  if (middle && in_figure(world, nx, ny)) return true;
  if (!is_back_flake(p) && !is_front_flake(p) && covered(world, p, nx, ny)) return true;
  if (middle && !pile_line_below(world, nx, ny)) return true;
  const bool light = p.kind == ParticleKind::Flake || p.kind == ParticleKind::Puff || p.kind == ParticleKind::Spray;
  if (light && point_in_any(world.paused, nx, ny)) return true;
  return nx < fr.left || ny < fr.top || nx > fr.right || ny > fr.bottom;
}

Fate move_particle(World& world, const Frame& fr, Particle& p, Vec2 wind, float sway) {
  if (point_in_any(world.paused, p.x, p.y)) return Fate::Keep;  // frozen until the pause ends
  const Motion m = move_by_kind(world, fr, p, wind, sway);
  if (m.fate == Fate::Remove) return Fate::Remove;
  float vx = m.vx, vy = m.vy;
  push_by_cursor(fr, p, vx, vy);
  cap_air_speed(fr, p, vx, vy);

  float nx = p.x + vx * fr.dt;
  float ny = p.y + vy * fr.dt;
  bool search = true;
  if (meet_foreground(world, fr, p, nx, ny, vx, vy, search) == Fate::Remove) return Fate::Remove;

  const bool lands = is_middle_flake(p) || (p.kind != ParticleKind::Flake && p.kind != ParticleKind::Puff);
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
  if (!decided && gone_without_landing(world, fr, p, nx, ny)) return Fate::Remove;

  p.x = nx;
  p.y = ny;
  p.vx = vx;
  p.vy = vy;
  return Fate::Keep;
}

}  // namespace

float front_depth_at(const World& world, float x, float y) {
  float depth = 0.5f;
  const auto meet = [&](const Surface& s) {
    const float d = s.depth + 0.001f;
    if (point_in_rect(s.rect, x, y) && d > depth) depth = d;
  };
  // Inside the particle phase the index is current; elsewhere the few spawns walk the list.
  if (world.window_index.current) {
    for (const std::uint32_t i : surfaces_near(world, x, y)) meet(world.surfaces[i]);
  } else {
    for (const Surface& s : world.surfaces) meet(s);
  }
  return depth;
}

Particle* spawn_clump(World& world, float x, float y, float vx, float vy, float amount) {
  if (world.particles.size() >= MAX_PARTICLES || !(amount > 0)) return nullptr;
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
  return &world.particles.back();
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
  // The foreground window's pile, found once: no pile comes or goes during the phase.
  if (world.foreground) fr.fg_pile = foreground_pile(world, *world.foreground, fr.fg_window);
  refresh_window_index(world);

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
  end_window_index(world);
}

}  // namespace korvel
