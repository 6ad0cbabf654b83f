/*
 * Flies the loose balls and carries out what becomes of them, in two passes. The first walks the
 * figure list, moves each loose ball, tests it against a snapshot of the standing balls and
 * against the pile runs, and records at most one event per ball. The second works through the
 * events in order. They are kept apart because the handlers erase figures by swapping, which would
 * upset the indices and references of the walk. Events name balls and groups by id, and the
 * handlers look them up again, since an earlier event of the same frame may have removed or
 * regrouped them.
 */
#include "sim/loose_figures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "core/pi.h"
#include "sim/figures.h"
#include "sim/landing.h"
#include "sim/particle.h"
#include "sim/point_in.h"
#include "sim/rng.h"
#include "sim/sim.h"

namespace korvel {

namespace {

constexpr float GRAVITY = 1300;        // px/s^2 at scale 1
constexpr float AIR_DRAG = 0.1f;       // of the horizontal speed, per second
// Bounds the contact tests per ball and frame. A ball that needs more than 8 steps takes longer
// ones, so it still covers its whole distance.
constexpr int MAX_SUBSTEPS = 8;
// A shattered ball breaks into this many clumps at least and at most.
constexpr std::size_t MIN_SHATTER_FRAGMENTS = 8, MAX_SHATTER_FRAGMENTS = 90;
constexpr float KNOCK_SPEED = 560;     // px/s at scale 1: faster hits knock balls off a snowman
constexpr float STACK_RATIO = 1.08f;   // a ball stacks onto one at least this much bigger
// Below 1 so that balls overlap slightly: against a standing ball of radius 100 contact begins at
// 97 px plus the loose ball's own radius.
constexpr float CONTACT_SHARE = 0.97f; // of the standing ball's radius that a loose ball meets
constexpr double KNOCKED_TOP_STARTLED = 1.8;
constexpr float STACK_SETTLE = 1.8f;
constexpr float OFF_BOTTOM = 50, OFF_SIDE = 300;  // px beyond the screen (not scaled)

// Removes the figure at index i, the last figure moving into its place.
void remove_figure_at(World& w, std::size_t i) {
  // The guard avoids moving the last figure onto itself. The swap changes the list order, so
  // indices and pointers taken before the call no longer hold.
  if (i + 1 != w.figures.size()) w.figures[i] = std::move(w.figures.back());
  w.figures.pop_back();
}

// Gives the list size when no figure has the id; callers must compare before indexing.
std::size_t figure_index(const World& w, std::uint32_t id) {
  for (std::size_t i = 0; i < w.figures.size(); ++i) {
    if (w.figures[i].id == id) return i;
  }
  return w.figures.size();
}

// The balls of the visible resting groups, into the World's list.
const std::vector<StandingPart>& standing_parts(World& w) {
  std::vector<StandingPart>& parts = w.figure_scratch.parts;
  parts.clear();
  for (const FigureGroup& g : w.figure_groups) {
    if (g.visible != 1 || g.support_kind == SupportKind::Carried) continue;
    for (std::size_t i = 0; i < g.members.size(); ++i) {
      const Figure* f = find_figure(w, g.members[i]);
      if (!f) continue;
      // Index, top flag and count refer to the group's full member list, even when a member
      // without a figure was skipped above.
      parts.push_back({i, g.id, f->id, f->x, f->y, f->r, static_cast<std::uint8_t>(i + 1 == g.members.size()), g.members.size()});
    }
  }
  return parts;
}

void add_splat_if_room(World& w, float x, float y, float size) {
  // Tested before the random draws, so a full list leaves the generator where it was.
  if (w.splats.size() >= MAX_SPLATS) return;
  Splat sp;
  sp.x = x;
  sp.y = y;
  sp.life = 0.28f + 0.25f * uniform(w.rng);
  sp.size = size;
  sp.phase = 0.8f * uniform(w.rng);
  add_splat(w, sp);
}

void shatter(World& w, std::uint32_t id) {
  // Done before the index is looked up, so that the index is taken from the list as this call
  // leaves it.
  scatter_carried(w, id);
  const std::size_t i = figure_index(w, id);
  if (i == w.figures.size()) return;
  // Moved out before the removal, because the slot is then overwritten or popped while the values
  // are still needed below.
  const Figure f = std::move(w.figures[i]);
  remove_figure_at(w, i);
  if (w.held && w.held->figure_id == id) w.held.reset();
  const float s = w.scale;
  const SnowPhysics& ph = w.physics;
  if (f.snow > 0) {
    // One clump per 6 px^2 of snow within the limits: 30 gives 5, raised to 8; 300 gives 50; from
    // 534.01 upward it is 90. The upper limit also keeps the span inside the fixed buffer.
    const std::size_t n = std::clamp<std::size_t>(to_int<std::size_t>(std::ceil(f.snow / 6)), MIN_SHATTER_FRAGMENTS, MAX_SHATTER_FRAGMENTS);
    std::array<float, MAX_SHATTER_FRAGMENTS> buffer{};
    const std::span<float> areas(buffer.data(), n);
    fragment_sizes(w, f.snow, areas);
    const bool falling = f.vy > 200 * s;
    const float vx = f.vx * (falling ? 0.45f : 0.25f);
    for (float a : areas) {
      // With y pointing down, angles from PI to 2 PI have a negative sine: a ball that came down
      // fast throws its pieces into the upper half, a slower one all around.
      const float b = falling ? PI + PI * uniform(w.rng) : 2 * PI * uniform(w.rng);
      // Larger pieces fly slower. One with a quarter of the snow gets the factor 1.2 - 0.5 = 0.7,
      // and beyond a share of 0.81 the floor of 0.3 applies.
      const float speed = (120 + 380 * uniform(w.rng)) * s * std::max(1.2f - std::sqrt(a / f.snow), 0.3f) * ph.ejection;
      // The square root spreads the starting points evenly over the disc instead of crowding them
      // at the centre. The same angle serves the offset and the velocity, so pieces fly outward.
      const float off = 0.8f * f.r * std::sqrt(uniform(w.rng));
      spawn_clump(w, f.x + off * std::cos(b), f.y + off * std::sin(b), vx + speed * std::cos(b),
                  speed * std::sin(b) - 0.15f * std::fabs(f.vy) - 140 * s, a);
    }
  }
  const int puffs = to_int<int>(std::round(12 * ph.puffiness));
  for (int k = 0; k < puffs; ++k) {
    const float b = 2 * PI * uniform(w.rng);
    const float speed = (80 + 200 * uniform(w.rng)) * s;
    spawn_puff(w, f.x + 0.6f * f.r * std::cos(b), f.y + 0.6f * f.r * std::sin(b), speed * std::cos(b),
               speed * std::sin(b) - 60 * s);
  }
  for (int k = 0; k < 3; ++k) {
    // Tested here as well, because x and y are drawn before add_splat_if_room makes its own test.
    if (w.splats.size() >= MAX_SPLATS) break;
    const float x = f.x + f.r * signed_unit(w.rng);
    const float y = f.y + 0.5f * f.r * signed_unit(w.rng);
    add_splat_if_room(w, x, y, 3 * s);
  }
}

void hard_landing(World& w, const FigureEvent& e) {
  const Figure* before = find_figure(w, e.figure);
  if (!before) return;
  // Copied before settling, so that the fragments below follow the speed of the flight and the
  // radius can be held to its old size.
  const float vx = before->vx, r0 = before->r;
  settle_figure(w, e.figure, e.run, e.surface_y);
  Figure* f = find_figure(w, e.figure);
  if (!f) return;
  const float s = w.scale;
  const float loss = f->snow * (0.2f + 0.15f * uniform(w.rng));
  f->snow -= loss;
  // The radius follows from snow = PI r^2 / 2: 1000 px^2 gives about 25.2 px, and 750 after losing
  // a quarter about 21.9. The minimum keeps a ball from growing as it loses snow.
  f->r = std::min(r0, std::sqrt(2 * std::max(f->snow, 0.0f) / PI));
  // The snow breaks off on the side the ball was heading for; below 30 px/s at scale 1 the side is
  // random.
  const float side = std::fabs(vx) > 30 * s ? (vx > 0 ? 1.0f : -1.0f) : (uniform(w.rng) < 0.5f ? -1.0f : 1.0f);
  const float x = f->x, y = f->y, r = f->r;
  if (loss > 0) {
    // Gives 2 or 3; the factor just under 2 keeps it from reaching 4, which would overrun the
    // buffer.
    const std::size_t k = 2 + to_int<std::size_t>(std::floor(1.99f * uniform(w.rng)));
    std::array<float, 3> buffer{};
    const std::span<float> areas(buffer.data(), k);
    fragment_sizes(w, loss, areas);
    for (float a : areas) {
      const float cvx = 0.2f * vx + (60 + 120 * uniform(w.rng)) * s * side;
      const float cvy = -(40 + 80 * uniform(w.rng)) * s;
      spawn_clump(w, x + 0.8f * r * side, y - 0.3f * r, cvx, cvy, a);
    }
  }
  const int puffs = to_int<int>(std::round(4 * w.physics.puffiness));
  for (int i = 0; i < puffs; ++i) {
    const float a = PI + PI * uniform(w.rng);
    const float speed = (60 + 120 * uniform(w.rng)) * s;
    spawn_puff(w, x + 0.6f * r * side, y, speed * std::cos(a), speed * std::sin(a));
  }
}

void stack(World& w, const FigureEvent& e) {
  scatter_carried(w, e.figure);
  FigureGroup* g = find_group(w, e.group);
  Figure* ball = find_figure(w, e.figure);
  // Returning here leaves the ball loose, as its state has not been touched yet, so it flies on
  // next frame.
  if (!g || g->members.empty() || !ball) return;
  const Figure* top = find_figure(w, g->members.back());
  if (!top) return;
  const float s = w.scale;
  ball->state = FigureState::Grouped;
  ball->vx = ball->vy = 0;
  // Keeps part of the sideways miss, within limits: on a top of radius 20, 8 px off adds 2.8,
  // while 11 px would add 3.85 and is held to 3.6.
  ball->offset = top->offset + std::clamp(0.35f * (ball->x - top->x), -0.18f * top->r, 0.18f * top->r);
  // The snowman wears one dress, on its new top: the ball's own, else the first a member had.
  std::unique_ptr<FigureDress> kept = std::move(ball->dress);
  for (std::uint32_t id : g->members) {
    Figure* m = find_figure(w, id);
    if (!m || !m->dress) continue;
    if (!kept) kept = std::move(m->dress);
    m->dress.reset();
  }
  g->members.push_back(e.figure);
  if (!kept) kept = std::make_unique<FigureDress>(make_dress(w));
  kept->startled_until = 0;
  ball->dress = std::move(kept);
  g->settle = STACK_SETTLE;
  const float x = ball->x, y = ball->y, r = ball->r;
  for (int i = 0; i < 6; ++i) {
    // Each draw has its own statement because C++ leaves the evaluation order of call arguments
    // open, and the order of draws shapes the random sequence.
    const float vx = signed_unit(w.rng) * 110 * s;
    const float vy = -(30 + 90 * uniform(w.rng)) * s;
    const float px = x + 0.7f * r * signed_unit(w.rng);
    spawn_puff(w, px, y + 0.8f * r, vx, vy);
  }
  add_splat_if_room(w, x - 0.4f * r, y - 0.5f * r, 3.5f * s);
}

void knock(World& w, const FigureEvent& e) {
  const Figure* hitter = find_figure(w, e.figure);
  if (!hitter) return;
  // Copied now, since the hitter's figure is gone once it shatters at the end.
  const float hx = hitter->vx, hy = hitter->vy;
  const float s = w.scale;
  const FigureGroup* target = find_group(w, e.group);
  // An earlier event may have dissolved the group or shortened it below this index; then nothing
  // is knocked off and only the hitter shatters.
  if (target && e.member < target->members.size()) {
    const std::uint32_t hit = target->members[e.member];
    auto it = std::find_if(w.figure_groups.begin(), w.figure_groups.end(), [&](const FigureGroup& g) {
      return std::find(g.members.begin(), g.members.end(), hit) != g.members.end();
    });
    const std::size_t at = static_cast<std::size_t>(std::find(it->members.begin(), it->members.end(), hit) - it->members.begin());
    std::vector<std::uint32_t>& off = w.figure_scratch.knocked;
    // The ball hit and those above it come off, the ones below stay: with members a, b, c and
    // index 1, b and c fly and a remains.
    off.assign(it->members.begin() + static_cast<std::ptrdiff_t>(at), it->members.end());
    it->members.resize(at);
    const std::uint32_t group_id = it->id;
    const FigureDress* last_dress = nullptr;
    for (std::size_t j = 0; j < off.size(); ++j) {
      // Drawn for each ball, even one that is missing or is the first and doesn't use them, so a
      // knock takes two draws per ball thrown off.
      const float u1 = uniform(w.rng);
      const float u2 = uniform(w.rng);
      Figure* f = find_figure(w, off[j]);
      if (!f) continue;
      if (j == 0) {
        knock_loose(w, *f, 0.55f * hx, 0.3f * hy - 260 * s);
      } else {
        // Higher balls get a stronger upward throw, 40 px/s more per place at scale 1, which pulls
        // them apart in the air.
        knock_loose(w, *f, 0.4f * hx + 70 * s * (2 * u1 - 1), -200 * s - 80 * s * u2 - 40 * s * static_cast<float>(j));
      }
      if (f->dress) last_dress = f->dress.get();
    }
    FigureGroup* g = find_group(w, group_id);
    if (g->members.empty()) {
      std::erase_if(w.figure_groups, [&](const FigureGroup& x) { return x.id == group_id; });
    } else if (Figure* top = find_figure(w, g->members.back())) {
      if (top->dress) {
        top->dress->startled_until = w.time + KNOCKED_TOP_STARTLED;
      } else if (last_dress) {
        // The hat flies off with the knocked ball; the rest of the dress stays on the snowman.
        top->dress = std::make_unique<FigureDress>(*last_dress);
        top->dress->startled_until = w.time + KNOCKED_TOP_STARTLED;
        top->dress->hat = Hat::None;
      }
    }
  }
  // Comes last because it reorders the figure list, while the code above holds pointers to figures
  // and their dresses.
  shatter(w, e.figure);
}

}  // namespace

const std::vector<FigureEvent>& update_loose_figures(World& w) {
  std::vector<FigureEvent>& events = w.figure_scratch.events;
  events.clear();
  // Taken once, before any ball moves. It holds resting balls only, so loose balls pass through
  // one another.
  const std::vector<StandingPart>& parts = standing_parts(w);
  const float s = w.scale, dt = w.dt;
  const double t = w.time;
  const SnowPhysics& ph = w.physics;
  for (std::size_t i = 0; i < w.figures.size(); ++i) {
    Figure& f = w.figures[i];
    if (f.state != FigureState::Loose || point_in_any(w.paused, f.x, f.y)) continue;
    const float y0 = f.y;
    f.vy += GRAVITY * s * dt;
    f.vx += -AIR_DRAG * f.vx * dt;
    // Until pass_until the ball goes through standing balls, yet it can still land on a pile.
    const bool solid = t >= f.pass_until;
    const float speed0 = std::sqrt(f.vx * f.vx + f.vy * f.vy);
    // Steps of at most half a radius, so a fast ball doesn't jump over a standing one: 30 px in a
    // frame at radius 10 makes 6 steps of 5 px.
    const int n = std::clamp(to_int<int>(std::ceil(dt * speed0 / std::max(0.5f * f.r, 1.0f))), 1, MAX_SUBSTEPS);
    for (int k = 0; k < n; ++k) {
      f.x += f.vx * dt / static_cast<float>(n);
      f.y += f.vy * dt / static_cast<float>(n);
      if (!solid) continue;
      const bool touches = std::any_of(parts.begin(), parts.end(), [&](const StandingPart& p) {
        return CONTACT_SHARE * p.r + f.r > std::sqrt((f.x - p.x) * (f.x - p.x) + (f.y - p.y) * (f.y - p.y));
      });
      // Stops at the first contact and drops the rest of the frame's path, so the tests below see
      // the ball where it touched.
      if (touches) break;
    }
    f.roll += f.vx * dt / std::max(f.r, 1.0f);

    if (solid && !parts.empty()) {
      const StandingPart* hit = nullptr;
      float best = 0, hit_d = 0;
      for (const StandingPart& p : parts) {
        const float d = std::max(std::sqrt((f.x - p.x) * (f.x - p.x) + (f.y - p.y) * (f.y - p.y)), 0.01f);
        if (!(d < f.r + CONTACT_SHARE * p.r)) continue;
        // Among several balls touched, the one with the deepest overlap relative to both radii
        // wins.
        const float q = d / (f.r + p.r);
        if (!hit || q < best) {
          hit = &p;
          best = q;
          hit_d = d;
        }
      }
      if (hit) {
        const float speed = std::sqrt(f.vx * f.vx + f.vy * f.vy);
        if (speed > KNOCK_SPEED * s) {
          events.push_back({FigureEventKind::Knock, f.id, 0, hit->group, hit->member, {}});
          continue;
        }
        // Stacks only on the top ball of a group of one or two, from above and near its middle. A
        // ball of radius 20 needs one of at least 21.6 beneath it.
        if (hit->count <= 2 && hit->top == 1 && hit->r >= STACK_RATIO * f.r && std::fabs(f.x - hit->x) < 0.55f * hit->r &&
            f.y < hit->y) {
          events.push_back({FigureEventKind::Stack, f.id, 0, hit->group, 0, {}});
          continue;
        }
        // Otherwise it bounces: the ball is put back to the contact distance along the line
        // between the centres.
        const float nx = (f.x - hit->x) / hit_d, ny = (f.y - hit->y) / hit_d;
        f.x = hit->x + nx * (CONTACT_SHARE * hit->r + f.r);
        f.y = hit->y + ny * (CONTACT_SHARE * hit->r + f.r);
        const float vn = f.vx * nx + f.vy * ny;
        if (vn < 0) {
          // Taking away 1.3 times the approach speed leaves a rebound of 0.3: -100 px/s along the
          // normal becomes +30.
          f.vx -= 1.3f * vn * nx;
          f.vy -= 1.3f * vn * ny;
        }
        // A small sideways push keeps the ball from balancing on top; when it sits almost straight
        // above, the side is random.
        const float kick = std::fabs(nx) >= 0.15f ? (nx > 0 ? 35.0f : -35.0f) : (uniform(w.rng) < 0.5f ? -35.0f : 35.0f);
        f.vx += kick * s;
      }
    }

    if (f.vy > 0) {
      const std::int32_t ix = to_int<std::int32_t>(f.x);
      const PileRun* landed = nullptr;
      float best_surface = 0;
      for (const PileRun& run : w.pile_runs) {
        if (!(run.x0 <= ix && ix < run.x1)) continue;
        const float surface = static_cast<float>(run.base) - column_height_at(run_heights(w, run), run.origin, ix);
        const float level = surface + 0.12f * f.r;
        // The ball must have been above the line at the start of the frame, give or take 6 px at
        // scale 1, and reach it now. With radius 50 and the surface at 500 the line is 506, so its
        // bottom edge must have begun at 512 or higher up.
        if (!(y0 + f.r <= level + 6 * s && f.y + f.r >= level)) continue;
        // The smallest y is the highest surface; among equal ones the first in the list stays.
        if (!landed || surface < best_surface) {
          landed = &run;
          best_surface = surface;
        }
      }
      if (landed) {
        const float speed = std::sqrt(f.vx * f.vx + f.vy * f.vy);
        const float v = speed / (150 * s);
        const float impact = 400 * v * v / std::max(ph.figure_strength, 1.0f);
        // Larger balls break more easily. At radius 24 and scale 1 the limit is 1 / 1.3 = 0.77;
        // with a strength of 1000, 150 px/s gives 0.4 and settles, 300 gives 1.6 and lands hard,
        // 600 gives 6.4, beyond 5 times the limit, and shatters.
        const float limit = 1 / (1 + 0.15f * std::sqrt(f.r / (6 * s)));
        const FigureEventKind kind = impact < limit       ? FigureEventKind::Settle
                                     : impact < 5 * limit ? FigureEventKind::HardLanding
                                                          : FigureEventKind::Shatter;
        events.push_back({kind, f.id, best_surface, 0, 0, *landed});
        continue;
      }
    }
    const Rect& sc = w.screen;
    // There is no test above the screen, since a ball thrown up there comes down again.
    if (f.y - f.r > static_cast<float>(sc.b) + OFF_BOTTOM || f.x < static_cast<float>(sc.l) - OFF_SIDE ||
        f.x > static_cast<float>(sc.r) + OFF_SIDE) {
      events.push_back({FigureEventKind::OffScreen, f.id, 0, 0, 0, {}});
    }
  }
  return events;
}

void apply_figure_events(World& w, const std::vector<FigureEvent>& events) {
  // The list lies in the World's scratch, so no handler may start another flight or change it
  // while this loop runs.
  for (const FigureEvent& e : events) {
    switch (e.kind) {
      case FigureEventKind::Settle:
        settle_figure(w, e.figure, e.run, e.surface_y);
        break;
      case FigureEventKind::HardLanding:
        hard_landing(w, e);
        break;
      case FigureEventKind::Stack:
        stack(w, e);
        break;
      case FigureEventKind::Knock:
        knock(w, e);
        break;
      case FigureEventKind::Shatter:
        shatter(w, e.figure);
        break;
      case FigureEventKind::OffScreen: {
        scatter_carried(w, e.figure);
        const std::size_t i = figure_index(w, e.figure);
        if (i < w.figures.size()) remove_figure_at(w, i);
        break;
      }
    }
  }
}

}  // namespace korvel
