/*
 * Keeps balls of snow and the groups they stand in consistent with the piles beneath them. A group
 * stores a support and a list of member ids; the group update turns the support into a screen
 * anchor and then stacks the members on it from the bottom up. Settling turns a landed ball into a
 * group or gives a carried group a new support, while scattering, dissolving and a lost support
 * set balls loose again. Lookups go by id because the lists change while these functions run.
 * Dresses, blinks, puffs and throws all draw from the World's one generator, so the order of the
 * draws shapes the outcome.
 */
#include "sim/figures.h"

#include <algorithm>
#include <cmath>

#include "core/pi.h"
#include "sim/fast_sin.h"
#include "sim/particle.h"
#include "sim/rng.h"
#include "sim/sim.h"
#include "sim/wind.h"

namespace korvel {

namespace {

// A ball sinks this share of its radius into the snow, and into the ball below by this share
// of the smaller radius.
constexpr float SNOW_SINK = 0.12f;
constexpr float BALL_SINK = 0.22f;
// A hop lasts this long, s, and arcs 24 s high at its middle.
constexpr float HOP_SECONDS = 0.4f;
// Balls thrown off a snowman pass through standing balls for this long, s.
constexpr double PASS_SECONDS = 0.4;
constexpr double STARTLED_SECONDS = 1.6;

// Height of column c of a pile; 0 outside its columns (odd widths and figures beyond a pile's
// ends would otherwise read past the list).
float column_height(const std::vector<float>& heights, std::int64_t c) {
  return c >= 0 && static_cast<std::uint64_t>(c) < heights.size() ? heights[static_cast<std::size_t>(c)] : 0.0f;
}

const Pile* window_pile(const World& w, std::uint64_t window) {
  auto it = w.piles.find(window);
  return it == w.piles.end() ? nullptr : &it->second;
}

// Peeking and Hidden don't count: the first stands still, the second isn't placed at all.
bool is_walking(GroupState s) {
  return s == GroupState::Leaving || s == GroupState::Hopping || s == GroupState::Returning;
}

// The hop's end point: on its window's snow, on its ground pile's snow, or where it started.
Vec2 hop_target(const World& w, const FigureGroup& g) {
  if (g.hop_kind == SupportKind::Window) {
    if (const Pile* p = window_pile(w, g.hop_key)) {
      // hop_x is measured from the window's left edge and a column is two pixels wide, so hop_x 31
      // reads column 15.
      const std::int64_t c = to_int<std::int64_t>(g.hop_x) / 2;
      return {static_cast<float>(p->rect.l) + g.hop_x, static_cast<float>(p->rect.t) - column_height(p->heights, c)};
    }
    return {g.hop_from_x, g.hop_from_y};
  }
  if (g.hop_kind == SupportKind::Ground) {
    if (g.hop_key < w.ground_piles.size()) {
      const GroundPile& gp = w.ground_piles[g.hop_key];
      const std::int64_t c = std::max<std::int64_t>((to_int<std::int64_t>(g.hop_x) - gp.origin) / 2, 0);
      return {g.hop_x, static_cast<float>(gp.base) - column_height(gp.heights, c)};
    }
    // With the ground pile gone the hop still travels to its x, but ends at the height it started
    // from.
    return {g.hop_x, g.hop_from_y};
  }
  return {g.hop_from_x, g.hop_from_y};
}

// Sets anchor_x, base_y and visible from the group's support; false when the support is gone.
bool place_on_support(World& w, FigureGroup& g) {
  const float s = w.scale;
  // A hidden group has no place on screen, so it survives even when its support is gone.
  if (g.state == GroupState::Hidden) {
    g.visible = 0;
    return true;
  }
  if (g.state == GroupState::Hopping) {
    const float k = std::min(g.hop_t / HOP_SECONDS, 1.0f);
    // The target is looked up again on each call, so a hop follows a window that moves or a pile
    // that grows in mid-air.
    const Vec2 to = hop_target(w, g);
    g.anchor_x = g.hop_from_x + (to.x - g.hop_from_x) * k;
    // 96 k (1 - k) is the arc: 18 s at a quarter of the hop, 24 s at the middle and 0 at both
    // ends. It is subtracted because y grows downwards.
    g.base_y = g.hop_from_y + (to.y - g.hop_from_y) * k - 96 * s * k * (1 - k);
    g.visible = 1;
    return true;
  }
  switch (g.support_kind) {
    case SupportKind::Window: {
      const Pile* p = window_pile(w, g.support_key);
      // A window narrowed past the group's spot counts as a lost support, just like a missing
      // pile. The negated range test also turns away a NaN.
      if (!p || !(g.support_x >= 0 && g.support_x < static_cast<float>(p->rect.r - p->rect.l))) return false;
      g.anchor_x = static_cast<float>(p->rect.l) + g.support_x;
      g.base_y = static_cast<float>(p->rect.t) - column_height(p->heights, to_int<std::int64_t>(g.support_x) / 2);
      const std::int32_t ax = to_int<std::int32_t>(g.anchor_x);
      g.visible = 0;
      // The pile runs decide visibility, with x1 exclusive. An anchor outside this window's runs
      // hides the group from view but leaves it standing.
      for (const PileRun& run : w.pile_runs) {
        if (run.kind == RunKind::Window && run.key == g.support_key && run.x0 <= ax && ax < run.x1) {
          g.visible = 1;
          break;
        }
      }
      return true;
    }
    case SupportKind::Ground: {
      if (g.support_key >= w.ground_piles.size()) return false;
      const GroundPile& gp = w.ground_piles[g.support_key];
      g.anchor_x = g.support_x;
      const std::int64_t c = std::max<std::int64_t>((to_int<std::int64_t>(g.support_x) - gp.origin) / 2, 0);
      g.base_y = static_cast<float>(gp.base) - column_height(gp.heights, c);
      g.visible = 1;
      return true;
    }
    case SupportKind::Carried: {
      const Figure* first = g.members.empty() ? nullptr : find_figure(w, g.members.front());
      if (!first) return false;
      // The reverse of the placement in place_members: here the ball drives the anchor. A first
      // ball of radius 50 puts the base 44 px below its centre.
      g.anchor_x = first->x - first->offset;
      g.base_y = first->y + (1 - SNOW_SINK) * first->r;
      g.visible = 1;
      return true;
    }
  }
  return false;
}

// Stacks the members on the group's anchor, bottom first; a walking stack wobbles, leaning more
// the higher the ball.
void place_members(World& w, const FigureGroup& g) {
  const float wobble = is_walking(g.state) ? 0.05f * sin_f32(clock_angle(w.time, 11)) : 0.0f;
  const Figure* prev = nullptr;
  for (std::size_t i = 0; i < g.members.size(); ++i) {
    Figure* f = find_figure(w, g.members[i]);
    // A missing member is skipped and prev stays, so the next ball rests on the last one found.
    if (!f) continue;
    // The ball that carries a carried group is placed by the cursor or its flight, not by the group.
    const bool driver = g.support_kind == SupportKind::Carried && i == 0;
    if (!driver) {
      // Each ball reads the already placed y of the one below, so the order matters. A ball of
      // radius 20 on one of radius 30 at y = 100 lands at 100 - 30 - 20 + 0.22 * 20 = 54.4.
      f->y = prev ? prev->y - prev->r - f->r + BALL_SINK * std::min(f->r, prev->r) : g.base_y + SNOW_SINK * f->r - f->r;
      f->x = g.anchor_x + f->offset + wobble * (g.base_y - f->y);
    }
    prev = f;
  }
}

void startle(Figure& f, double until) {
  if (f.dress) f.dress->startled_until = until;
}

// Walks a weighted list with one draw: each entry takes its weight, the last one the rest.
struct Weighted {
  std::uint8_t value;
  float weight;
};
// The list's weights may sum to less than total; the difference is the chance of rest. With the
// fancy hat list and a draw of 0.65, x starts at 65, falls to 33 and then 3, which is below 12, so
// value 3 is picked.
template <std::size_t N>
std::uint8_t pick_weighted(World& w, const std::array<Weighted, N>& list, std::uint8_t rest, float total) {
  float x = uniform(w.rng) * total;
  for (const Weighted& e : list) {
    if (x < e.weight) return e.value;
    x -= e.weight;
  }
  return rest;
}

// The cap keeps the index inside the palette even for a draw that rounds up to 1.
Color dress_color(World& w) { return DRESS_COLORS[std::min<std::size_t>(to_int<std::size_t>(std::floor(8 * uniform(w.rng))), 7)]; }

}  // namespace

// A parabola: 0.75 at the press, 0 from the reach outwards. With reach 5.5, column 2 gives about
// 0.65. The reach must not be zero.
float scoop_share(std::int64_t j, float reach) {
  const float k = static_cast<float>(j) / reach;
  return 0.75f * std::max(1 - k * k, 0.0f);
}

float scoop_need(float scale) { return PI * (3.5f * scale) * (3.5f * scale) / 2; }

// Treats the snow as half a disc, the same measure as scoop_need, so the smallest scoop at scale 1
// gives radius 3.5. Negative snow counts as none.
float ball_radius(float snow) { return std::sqrt(2 * std::max(snow, 0.0f) / PI); }

// Changes just the ball. The caller has to take it out of its group as well, or the next group
// update would place it again; both callers here erase the group first.
void knock_loose(World& w, Figure& f, float vx, float vy) {
  f.state = FigureState::Loose;
  f.pass_until = w.time + PASS_SECONDS;
  f.vx = vx;
  f.vy = vy;
  startle(f, w.time + STARTLED_SECONDS);
}

std::uint32_t next_figure_identity(World& w) { return ++w.next_figure_id; }

Figure* find_figure(World& w, std::uint32_t id) {
  for (Figure& f : w.figures) {
    if (f.id == id) return &f;
  }
  return nullptr;
}

// The cast is harmless because the lookup writes nothing, and the result is const again.
const Figure* find_figure(const World& w, std::uint32_t id) { return find_figure(const_cast<World&>(w), id); }

FigureGroup* group_of(World& w, std::uint32_t id) {
  for (FigureGroup& g : w.figure_groups) {
    if (std::find(g.members.begin(), g.members.end(), id) != g.members.end()) return &g;
  }
  return nullptr;
}

const FigureGroup* group_of(const World& w, std::uint32_t id) { return group_of(const_cast<World&>(w), id); }

FigureGroup* find_group(World& w, std::uint32_t group_id) {
  for (FigureGroup& g : w.figure_groups) {
    if (g.id == group_id) return &g;
  }
  return nullptr;
}

void update_figure_groups(World& w) {
  // Lost groups are noted by id and removed after the loop, since erasing inside it would
  // invalidate the iteration.
  std::vector<std::uint32_t> gone;
  for (FigureGroup& g : w.figure_groups) {
    if (!place_on_support(w, g)) {
      gone.push_back(g.id);
      continue;
    }
    if (g.state != GroupState::Hidden) place_members(w, g);
  }
  for (std::uint32_t id : gone) {
    auto it = std::find_if(w.figure_groups.begin(), w.figure_groups.end(), [&](const FigureGroup& g) { return g.id == id; });
    if (it == w.figure_groups.end()) continue;
    // The ids are moved out before the erase destroys the group that owns them.
    const std::vector<std::uint32_t> members = std::move(it->members);
    w.figure_groups.erase(it);
    for (std::uint32_t m : members) {
      // The balls keep their velocity and simply start to fall; unlike knock_loose, this neither
      // startles them nor lets them pass through others.
      if (Figure* f = find_figure(w, m)) f->state = FigureState::Loose;
    }
  }
}

// Three cases: the base of a carried snowman brings its whole group to the new support, a carried
// single ball keeps its group but loses its dress, and any other ball gets a new group of its own.
// An unknown id does nothing.
void settle_figure(World& w, std::uint32_t id, const PileRun& run, float surface_y) {
  Figure* f = find_figure(w, id);
  if (!f) return;
  const float s = w.scale;
  FigureGroup* g = group_of(w, id);
  const bool carried_base = g && g->members.front() == id && g->support_kind == SupportKind::Carried;
  // A base ball may sit off its group's axis; taking the offset away keeps the axis, and the balls
  // above, where they were.
  const float ax = carried_base ? f->x - f->offset : f->x;

  SupportKind kind = SupportKind::Window;
  float support_x = 0;
  if (run.kind == RunKind::Ground) {
    kind = SupportKind::Ground;
    support_x = ax;
  } else {
    const Pile* p = window_pile(w, run.key);
    // Window supports are stored relative to the window, so the group travels with it. The run's
    // origin stands in when the pile can't be found.
    support_x = ax - static_cast<float>(p ? p->rect.l : run.origin);
  }
  // Taken before rest() clears the velocity; the number of puffs depends on it.
  const float v = std::sqrt(f->vx * f->vx + f->vy * f->vy);

  auto rest = [&] {
    f->state = FigureState::Grouped;
    f->vx = f->vy = 0;
    f->y = surface_y + SNOW_SINK * f->r - f->r;
  };
  auto take_support = [&](FigureGroup& grp) {
    grp.support_kind = kind;
    grp.support_x = support_x;
    grp.support_key = run.key;
    grp.base_y = surface_y;
    grp.anchor_x = ax;
  };
  if (carried_base && g->members.size() > 1) {
    rest();
    take_support(*g);
  } else {
    f->dress.reset();  // a lone ball never keeps a dress
    rest();
    if (carried_base) {
      take_support(*g);
    } else {
      // The new group's anchor is the ball itself, so an offset left from an earlier group would
      // shift it at the next placement.
      f->offset = 0;
      FigureGroup ng;
      ng.members = {id};
      ng.home_kind.reset();
      ng.state = GroupState::Idle;
      ng.id = next_figure_identity(w);
      take_support(ng);
      ng.anchor_x = f->x;
      ng.settle = 0;
      ng.alert = 0;
      ng.walk_t = 0;
      ng.visible = 1;
      ng.dir = 1;
      w.figure_groups.push_back(std::move(ng));
      f = find_figure(w, id);
    }
  }

  // A harder landing throws up more snow: at scale 1, 500 px/s gives 2 + 2 = 4 puffs, and the cap
  // of 8 is reached at 1200.
  const int puffs = std::min(to_int<int>(std::floor(v / (200 * s))) + 2, 8);
  const float x = f->x, r = f->r;
  for (int i = 0; i < puffs; ++i) {
    const float vx = signed_unit(w.rng) * 90 * s;
    const float vy = -(40 + 100 * uniform(w.rng)) * s;
    const float px = x + 0.8f * r * signed_unit(w.rng);
    spawn_puff(w, px, surface_y, vx, vy);
  }
}

void scatter_carried(World& w, std::uint32_t id) {
  auto it = std::find_if(w.figure_groups.begin(), w.figure_groups.end(), [&](const FigureGroup& g) {
    return std::find(g.members.begin(), g.members.end(), id) != g.members.end();
  });
  if (it == w.figure_groups.end() || it->members.front() != id || it->support_kind != SupportKind::Carried) return;
  const std::vector<std::uint32_t> members = std::move(it->members);
  // The group goes first, so the base ball is left without one; its own state and velocity stay as
  // they are.
  w.figure_groups.erase(it);
  const Figure* base = find_figure(w, id);
  if (!base) return;
  const float s = w.scale;
  const float bvx = base->vx, bvy = base->vy;
  for (std::size_t j = 1; j < members.size(); ++j) {
    // Both draws come before the lookup, so a missing ball doesn't shift the random numbers of
    // those after it.
    const float u1 = signed_unit(w.rng);
    const float u2 = uniform(w.rng);
    Figure* f = find_figure(w, members[j]);
    if (!f) continue;
    // Higher balls fly up faster. With scale 1, a base falling at 100, u2 = 0.5 and j = 2, vy is
    // 80 - 40 - 80 = -40, which is upwards.
    knock_loose(w, *f, 0.8f * bvx + 70 * s * u1, 0.8f * bvy - 80 * s * u2 - 40 * s * static_cast<float>(j));
  }
}

void dissolve_window_groups(World& w, std::uint64_t window, float vx, float vy, float spread) {
  const float s = w.scale;
  // The index advances only past groups that stay; after an erase the next group has moved into
  // slot i. Hidden groups are left alone even when their support is this window.
  for (std::size_t i = 0; i < w.figure_groups.size();) {
    const FigureGroup& g = w.figure_groups[i];
    if (g.state == GroupState::Hidden || g.support_kind != SupportKind::Window || g.support_key != window) {
      ++i;
      continue;
    }
    // A copy, because g refers into the list and is dead after the erase.
    const std::vector<std::uint32_t> members = g.members;
    w.figure_groups.erase(w.figure_groups.begin() + static_cast<std::ptrdiff_t>(i));
    for (std::size_t m = 0; m < members.size(); ++m) {
      const float u1 = uniform(w.rng);
      const float u2 = uniform(w.rng);
      Figure* f = find_figure(w, members[m]);
      if (!f) continue;
      // Sideways the spread goes both ways, upwards just one way, and each ball up the stack gets
      // 80 s more lift. With vy 0, spread 100, u2 0.5 and scale 1, the second ball leaves at -25 -
      // 80 = -105.
      knock_loose(w, *f, vx + spread * (2 * u1 - 1), vy - 0.5f * spread * u2 - 80 * s * static_cast<float>(m));
    }
  }
}

// The style is drawn first and picks the tables for the rest. Some draws happen only on certain
// branches, so adding or moving one changes all later random results.
FigureDress make_dress(World& w) {
  FigureDress d;
  d.style = uniform(w.rng) < 0.5f ? 1 : 0;
  const bool fancy = d.style == 1;
  if (fancy) {
    d.hat = static_cast<Hat>(pick_weighted<6>(w, {{{4, 32}, {5, 30}, {3, 12}, {2, 14}, {6, 3}, {7, 5}}}, 0, 100));
    d.eyes = static_cast<Eyes>(pick_weighted<2>(w, {{{0, 62}, {1, 30}}}, 2, 100));
  } else {
    // The weights sum to 70 of 80, so one plain snowman in eight goes bareheaded; in the fancy
    // list 4 of 100 do.
    d.hat = static_cast<Hat>(pick_weighted<7>(w, {{{1, 22}, {2, 22}, {3, 10}, {4, 3}, {5, 2}, {6, 5}, {7, 6}}}, 0, 80));
    d.eyes = static_cast<Eyes>(pick_weighted<2>(w, {{{0, 55}, {1, 33}}}, 2, 100));
  }
  if (uniform(w.rng) < 0.15f) {
    d.nose = 0;
  } else {
    const float u1 = uniform(w.rng);
    const float u2 = uniform(w.rng);
    // Eight in a hundred carrots are long, 1.8 to 2.4 head radii; the others are 0.45 to 0.9.
    d.nose = u1 < 0.08f ? 1.8f + 0.6f * u2 : 0.45f + 0.45f * u2;
  }
  if (fancy) {
    d.mouth = Mouth::RedSmile;
    d.cheeks = 1;
    d.scarf = 1;
  } else {
    d.mouth = uniform(w.rng) < 0.14f ? Mouth::Moustache : Mouth::CoalDots;
    d.cheeks = uniform(w.rng) < 0.3f ? 1 : 0;
    d.scarf = uniform(w.rng) < 0.8f ? 1 : 0;
  }
  if (d.scarf == 1) d.scarf_color = dress_color(w);
  d.arms = uniform(w.rng) < 0.92f ? 1 : 0;
  if (fancy) {
    d.chest = static_cast<Chest>(pick_weighted<2>(w, {{{2, 45}, {3, 50}}}, 0, 100));
  } else {
    d.chest = uniform(w.rng) < 0.85f ? Chest::Buttons : Chest::Nothing;
  }
  d.hat_color = dress_color(w);
  d.accent_color = dress_color(w);
  // Two equal draws would make the accents vanish against the hat, so white, which isn't in the
  // palette, takes over.
  if (d.accent_color == d.hat_color) d.accent_color = WHITE;
  d.tilt = 0.14f * (2 * uniform(w.rng) - 1);
  d.blink_at = w.time + 1 + 3 * uniform(w.rng);
  d.startled_until = 0;
  // A fancy head gets a bow unless its hat is the sun hat or the big bow.
  d.head_bow = fancy && d.hat != Hat::SunHat && d.hat != Hat::BigBow ? 1 : 0;
  return d;
}

void gather_figure_circles(World& w) {
  w.figure_circles.clear();
  for (const Figure& f : w.figures) {
    // A ball without a group, such as one in flight, still gets its circle; just the members of
    // hidden groups are left out.
    const FigureGroup* g = group_of(w, f.id);
    if (g && g->state == GroupState::Hidden) continue;
    w.figure_circles.push_back({f.x, f.y, f.r});
  }
}

void update_faces(World& w) {
  const double t = w.time;
  const float s = w.scale;
  for (Figure& f : w.figures) {
    // blink_at stays put for 0.14 s after its time comes, then moves 2.5 to 6.5 s ahead. The draw
    // is made just for balls that wear a dress and are due.
    if (f.dress && f.dress->blink_at + 0.14 < t) f.dress->blink_at = t + 2.5 + 4 * uniform(w.rng);
  }
  // The share of the gap closed this frame, 0.1 at 60 frames a second; the cap stops a long frame
  // from overshooting the target.
  const float ease = std::min(6 * w.dt, 1.0f);
  for (FigureGroup& g : w.figure_groups) {
    g.settle = std::max(g.settle - w.dt, 0.0f);
    bool near = false;
    if (w.cursor.present == 1 && !g.members.empty()) {
      // The last member is the top ball, so nearness is measured from the head, out to 170 s
      // beyond its edge.
      if (const Figure* top = find_figure(w, g.members.back())) {
        const float dx = w.cursor.x - top->x, dy = w.cursor.y - top->y;
        near = std::sqrt(dx * dx + dy * dy) < 170 * s + top->r;
      }
    }
    const float awake = near || g.settle > 0 ? 1.0f : 0.0f;
    // A walking group that nothing has roused settles at half attention instead of none.
    const float target = is_walking(g.state) && awake == 0 ? 0.5f : awake;
    g.alert += ease * (target - g.alert);
  }
}

}  // namespace korvel
