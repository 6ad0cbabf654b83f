/*
 * Moves one figure at a time through a hold: a press picks up an existing ball or digs a new one,
 * each update pulls it toward the cursor, and the release turns its recent movement into a
 * velocity. The steps share the World's `held`, whose path starts empty and is filled only by
 * updates, so a release straight after a press drops the ball without speed. Snow moves between
 * piles and balls by amount, and the radius is derived from it. The release also ends tree holds,
 * which take precedence over a figure.
 */
#include "sim/holding.h"

#include <algorithm>
#include <cmath>

#include "sim/figures.h"
#include "sim/particle.h"
#include "sim/rng.h"
#include "sim/sim.h"

namespace korvel {

namespace {

// A press counts for a figure within this distance of its edge, px at scale 1.
constexpr float GRAB_REACH = 4;
// A rolled ball grows up to this radius, px at scale 1.
constexpr float MAX_ROLLED_RADIUS = 60;
// The path of the held ball that gives the throw, s.
constexpr double PATH_SECONDS = 0.08;
// Releases faster than this throw (and break a carried snowman); throws are capped at the
// second speed. px/s at scale 1.
constexpr float THROW_SPEED = 650;
constexpr float MAX_THROW_SPEED = 3200;

// Rounds down where plain division rounds toward zero: -1 gives -1 and -3 gives -2, so a pixel
// left of the origin never lands in column 0.
std::int64_t floor_div2(std::int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

// Joins two 24-bit draws into a 48-bit seed. The separate statements fix which draw becomes the
// high half, so the same generator state gives the same seed.
std::uint64_t draw_seed(World& w) {
  const std::uint64_t hi = static_cast<std::uint64_t>(std::floor(uniform(w.rng) * 16777216.0f));
  const std::uint64_t lo = static_cast<std::uint64_t>(std::floor(uniform(w.rng) * 16777216.0f));
  return hi * 16777216ull + lo;
}

// The front-most live tree; null when there is none.
const Tree* front_live_tree(const World& w) {
  for (auto it = w.trees.rbegin(); it != w.trees.rend(); ++it) {
    if (!it->removed) return &*it;
  }
  return nullptr;
}

}  // namespace

bool grab_figure(World& w, float x, float y) {
  const float s = w.scale;
  Figure* best = nullptr;
  float best_d = 0;
  for (Figure& f : w.figures) {
    const FigureGroup* g = group_of(w, f.id);
    if (g && g->state == GroupState::Hidden) continue;
    const float d = std::sqrt((x - f.x) * (x - f.x) + (y - f.y) * (y - f.y)) - f.r;
    // The distance is negative inside a ball, so among overlapping balls the one holding the press
    // deepest relative to its edge wins.
    if (d < GRAB_REACH * s && (!best || d < best_d)) {
      best = &f;
      best_d = d;
    }
  }
  if (!best) return false;
  const std::uint32_t id = best->id;

  if (FigureGroup* g = group_of(w, id)) {
    const std::size_t p = static_cast<std::size_t>(std::find(g->members.begin(), g->members.end(), id) - g->members.begin());
    // Grabbing above the first member splits the group: with members A, B, C, a grab at B leaves A
    // in place and carries B and C as a new group. A grab at the first member carries the whole
    // group.
    if (p > 0) {
      FigureGroup upper;
      upper.members.assign(g->members.begin() + static_cast<std::ptrdiff_t>(p), g->members.end());
      g->members.resize(p);
      upper.support_kind = SupportKind::Carried;
      upper.home_kind.reset();
      upper.state = GroupState::Idle;
      upper.base_y = g->base_y;
      upper.anchor_x = g->anchor_x;
      upper.alert = g->alert;
      upper.settle = 0;
      upper.walk_t = 0;
      upper.visible = 1;
      upper.dir = 1;
      upper.id = next_figure_identity(w);
      w.figure_groups.push_back(std::move(upper));
    } else {
      g->support_kind = SupportKind::Carried;
      g->state = GroupState::Idle;
      g->home_kind.reset();
      g->walk_t = 0;
    }
  }
  Figure* f = find_figure(w, id);
  f->state = FigureState::Held;
  f->vx = f->vy = 0;
  // Keeping the offset between centre and cursor stops the ball from jumping at the grab.
  w.held = HeldFigure{{}, {f->x - x, f->y - y}, id};
  return true;
}

bool scoop_snowball(World& w, float x, float y) {
  if (w.figures.size() >= MAX_FIGURES) return false;
  const float s = w.scale;
  const std::int32_t ix = to_int<std::int32_t>(x);

  // The pile under the press: the qualifying run with the highest snow surface.
  const PileRun* run = nullptr;
  float best_surface = 0;
  for (const PileRun& r : w.pile_runs) {
    if (!(r.x0 <= ix && ix < r.x1)) continue;
    const std::int64_t d = static_cast<std::int64_t>(ix) - r.origin;
    const std::vector<float>* heights = run_heights(w, r);
    if (d < -1 || !heights) continue;
    const std::int64_t c = d / 2;
    if (c < 0 || static_cast<std::uint64_t>(c) >= heights->size()) continue;
    const float h = (*heights)[static_cast<std::size_t>(c)];
    const float base = static_cast<float>(r.base);
    // With scale 1, base 1000 and height 20, a press counts from y = 972 to 1003.
    if (!(y <= base + 3 * s && h > 0.3f && y >= base - h - 8 * s)) continue;
    const float surface = base - h;
    if (!run || surface < best_surface) {
      run = &r;
      best_surface = surface;
    }
  }
  if (!run) return false;
  const PileRun chosen = *run;
  std::vector<float>& h = *run_heights(w, chosen);

  const float reach = SCOOP_REACH * s;
  const std::int64_t m = static_cast<std::int64_t>(std::ceil(reach));
  const std::int64_t cc = floor_div2(static_cast<std::int64_t>(ix) - chosen.origin);
  const std::int64_t first = (static_cast<std::int64_t>(chosen.x0) - chosen.origin) / 2;
  const std::int64_t end = (static_cast<std::int64_t>(chosen.x1) - chosen.origin) / 2;
  // Returns -1 for a column outside the run or the pile, which keeps it apart from a column that
  // merely gives nothing.
  auto take_at = [&](std::int64_t j) -> float {
    const std::int64_t c = cc + j;
    if (c < first || c >= end || c < 0 || static_cast<std::uint64_t>(c) >= h.size()) return -1;
    return h[static_cast<std::size_t>(c)] * scoop_share(j, reach);
  };
  float total = 0;
  for (std::int64_t j = -m; j <= m; ++j) total += std::max(take_at(j), 0.0f);
  // Nothing has been taken yet, so a refused scoop leaves the pile as it was. The second pass gets
  // the same amounts, since each column is read before it is lowered.
  if (total < scoop_need(s)) return false;
  for (std::int64_t j = -m; j <= m; ++j) {
    const float take = take_at(j);
    if (take >= 0) h[static_cast<std::size_t>(cc + j)] -= take;
  }

  // Read after the digging, so the ball sits in the hollow it came from, sunk by 0.12 of its
  // radius.
  const float surface = static_cast<float>(chosen.base) - column_height_at(&h, chosen.origin, ix);
  Figure f;
  f.seed = draw_seed(w);
  f.id = next_figure_identity(w);
  f.x = x;
  f.r = ball_radius(total);
  f.snow = total;
  f.y = surface + 0.12f * f.r - f.r;
  f.state = FigureState::Held;
  const float r = f.r;
  w.held = HeldFigure{{}, {0, f.y - y}, f.id};
  w.figures.push_back(std::move(f));

  for (int i = 0; i < 5; ++i) {
    const float vx = signed_unit(w.rng) * 80 * s;
    const float vy = -(40 + 90 * uniform(w.rng)) * s;
    const float px = x + r * signed_unit(w.rng);
    spawn_puff(w, px, surface, vx, vy);
  }
  return true;
}

void update_held_figure(World& w) {
  if (w.figures.empty()) w.held.reset();
  if (!w.held) return;
  Figure* f = find_figure(w, w.held->figure_id);
  if (!f) {
    w.held.reset();
    return;
  }
  if (w.cursor.present != 1) {
    release_held(w);
    return;
  }
  const float s = w.scale, dt = w.dt;
  HeldFigure& held = *w.held;
  // Both factors are clamped for long frames: the offset stops at zero instead of changing sign,
  // and the ball reaches its target without overshooting.
  const float shrink = std::max(1 - 3 * dt, 0.0f);
  held.grab_offset.x *= shrink;
  held.grab_offset.y *= shrink;
  const float k = std::min(22 * dt, 1.0f);
  const float nx = f->x + k * (w.cursor.x + held.grab_offset.x - f->x);
  float ny = f->y + k * (w.cursor.y + held.grab_offset.y - f->y);
  const std::int32_t ix = to_int<std::int32_t>(nx);

  // The pile the ball touches: the touched run with the highest snow surface.
  const PileRun* run = nullptr;
  float best_surface = 0;
  for (const PileRun& r : w.pile_runs) {
    if (!(r.x0 <= ix && ix < r.x1)) continue;
    const float base = static_cast<float>(r.base);
    const float surface = base - column_height_at(run_heights(w, r), r.origin, ix);
    // A resting ball's bottom is 0.12 of its radius below the surface; the half pixel of slack
    // keeps it in contact there.
    if (!(ny < base + 0.6f * f->r && ny + f->r > surface + 0.12f * f->r - 0.5f)) continue;
    if (!run || surface < best_surface) {
      run = &r;
      best_surface = surface;
    }
  }

  const float moved = nx - f->x;
  if (run) {
    std::vector<float>* heights = run_heights(w, *run);
    if (heights && f->r < MAX_ROLLED_RADIUS * s && std::fabs(moved) > 0.01f) {
      // The snow wanted is half the distance times a depth that grows with the ball. At scale 1,
      // radius 10 and 6 px moved, that is 0.5 * 6 * 4 = 12.
      const float want = 0.5f * std::fabs(moved) * std::min(1.8f * s + 0.22f * f->r, 8 * s);
      if (want > 0) {
        const float half = std::max(0.45f * f->r, 2.0f);
        const std::int64_t first_px = std::max<std::int64_t>(to_int<std::int32_t>(nx - half), run->x0);
        const std::int64_t last_px = std::min<std::int64_t>(to_int<std::int32_t>(nx + half), run->x1 - 1);
        const std::int64_t c0 = floor_div2(first_px - run->origin), c1 = floor_div2(last_px - run->origin);
        auto exists = [&](std::int64_t c) { return c >= 0 && static_cast<std::uint64_t>(c) < heights->size(); };
        float total = 0;
        for (std::int64_t c = c0; c <= c1; ++c) {
          if (exists(c)) total += 0.9f * (*heights)[static_cast<std::size_t>(c)];
        }
        if (total > 0.001f) {
          const float taken = std::min(want, total);
          for (std::int64_t c = c0; c <= c1; ++c) {
            if (!exists(c)) continue;
            float& hc = (*heights)[static_cast<std::size_t>(c)];
            // Each column gives in proportion to its height and keeps at least a tenth. Heights 10
            // and 30 offer 36; taking 12 removes 3 and 9, exactly what the ball gains.
            hc -= taken * 0.9f * hc / total;
          }
          f->snow += taken;
          f->r = std::min(ball_radius(f->snow), MAX_ROLLED_RADIUS * s);
        }
      }
    }
    f->roll += moved / std::max(f->r, 1.0f);
    // Read again because rolling may have lowered the snow under the ball.
    const float hh = column_height_at(heights, run->origin, ix);
    ny = static_cast<float>(run->base) - hh + 0.12f * f->r - f->r;
  } else {
    f->roll += 0.3f * moved / std::max(f->r, 1.0f);
  }
  f->x = nx;
  f->y = ny;
  held.path.push_back({w.time, nx, ny});
  // The sample just added has age zero and stays, so the path is never empty after a completed
  // move.
  std::erase_if(held.path, [&](const PathSample& p) { return w.time - p.t > PATH_SECONDS; });
}

void release_held(World& w) {
  if (w.held_tree.held_tree_item != -1) {
    w.held_tree.held_tree_item = -1;
    const Tree* front = front_live_tree(w);
    // A drop is recorded only if the front live tree differs from the captured one in index or
    // settings; otherwise the index stays -1 and there is nothing to store.
    if (front && (front->config_index != w.held_tree.captured_index || !(front->spec == w.held_tree.captured_spec))) {
      w.tree_drop.index = static_cast<std::int32_t>(front->config_index);
      w.tree_drop.spec = front->spec;
    } else {
      w.tree_drop.index = -1;
    }
    return;
  }
  if (!w.held) return;
  const HeldFigure held = std::move(*w.held);
  w.held.reset();
  Figure* f = find_figure(w, held.figure_id);
  if (!f) return;
  const float s = w.scale;
  float vx = 0, vy = 0;
  if (!held.path.empty()) {
    const PathSample& a = held.path.front();
    const PathSample& b = held.path.back();
    const double span = b.t - a.t;
    // A single sample or a very short span gives no usable speed, so the ball is let go at rest.
    if (span > 0.01) {
      vx = static_cast<float>((b.x - a.x) / span);
      vy = static_cast<float>((b.y - a.y) / span);
    }
  }
  f->state = FigureState::Loose;
  const float speed = std::sqrt(vx * vx + vy * vy);
  if (speed > THROW_SPEED * s) {
    // Scales both parts alike to keep the direction: at scale 1, a speed of 6400 is halved to
    // 3200.
    const float cap = std::min(MAX_THROW_SPEED * s / speed, 1.0f);
    f->vx = vx * cap;
    f->vy = vy * cap;
    scatter_carried(w, held.figure_id);
  } else {
    f->vx = 0.3f * vx;
    // y grows downward, so a gentle release loses its upward part and the ball does not hop.
    f->vy = 0.3f * std::max(vy, 0.0f);
  }
}

}  // namespace korvel
