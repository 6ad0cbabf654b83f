#include "sim/shy.h"

#include <algorithm>

#include "sim/figures.h"
#include "sim/sim.h"

namespace korvel {

namespace {

constexpr float WALK_SHARE = 0.5f;   // of the monitor's width per second
constexpr float PEEK_SHARE = 0.125f;
constexpr float HURRY = 4;           // while the screen is shared
constexpr float HOP_SECONDS = 0.4f;
constexpr float PEEK_SECONDS = 1.5f;
constexpr float RETURN_STAGGER = 0.3f;  // s between snowmen that left by the same edge

// Moves x towards the goal by at most step; true when it got there.
bool move_towards(float& x, float goal, float step) {
  x += std::clamp(goal - x, -step, step);
  return x == goal;
}

// The monitor nearest to x (the first on a tie), by its horizontal distance.
std::size_t nearest_monitor(const World& w, float x) {
  std::size_t best = 0;
  float best_d = 0;
  for (std::size_t i = 0; i < w.monitors.size(); ++i) {
    const Rect& r = w.monitors[i].rect;
    const float d = std::max({static_cast<float>(r.l) - x, x - static_cast<float>(r.r) + 1, 0.0f});
    if (i == 0 || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

const Pile* window_pile(const World& w, std::uint64_t window) {
  auto it = w.piles.find(window);
  return it == w.piles.end() ? nullptr : &it->second;
}

void walk(World& w, FigureGroup& g) {
  std::size_t mi = 0;
  if (g.support_kind == SupportKind::Ground) {
    if (g.support_key >= w.monitors.size()) return;
    mi = static_cast<std::size_t>(g.support_key);
  } else {
    if (w.monitors.empty()) return;
    mi = w.monitors.size() == 1 ? 0 : nearest_monitor(w, g.anchor_x);
  }
  const float left = static_cast<float>(w.monitors[mi].rect.l), right = static_cast<float>(w.monitors[mi].rect.r);
  const float width = right - left;
  float maxr = 0, topr = 0;
  const Figure* last = nullptr;
  for (std::uint32_t id : g.members) {
    if (const Figure* f = find_figure(w, id)) {
      maxr = std::max(maxr, f->r);
      topr = f->r;
    }
  }
  if (!g.members.empty()) last = find_figure(w, g.members.back());
  const bool dressed = last && last->dress;
  const float dt = w.dt;
  const float leave = WALK_SHARE * width * (w.hurry_snowmen ? HURRY : 1);
  const float back = WALK_SHARE * width;
  const bool hide = w.hide_snowmen;

  switch (g.state) {
    case GroupState::Idle:
      if (dressed && hide) {
        g.walk_t += dt;
        if (g.walk_t >= 1) {
          g.dir = g.anchor_x - left < right - g.anchor_x ? -1 : 1;
          g.home_kind = static_cast<std::int32_t>(g.support_kind);
          g.home_x = g.support_x;
          g.home_key = g.support_key;
          g.home_anchor = g.anchor_x;
          g.state = GroupState::Leaving;
        }
      } else {
        g.walk_t = 0;
      }
      break;
    case GroupState::Leaving:
      if (!hide) {
        g.state = GroupState::Returning;
      } else if (g.support_kind == SupportKind::Window) {
        const Pile* p = window_pile(w, g.support_key);
        if (!p) break;
        const float goal = g.dir < 0 ? 0.0f : static_cast<float>(p->rect.r - p->rect.l - 1);
        if (move_towards(g.support_x, goal, leave * dt)) {
          const float a = goal + static_cast<float>(p->rect.l);
          g.state = GroupState::Hopping;
          g.hop_t = 0;
          g.hop_from_x = a;
          g.hop_from_y = g.base_y;
          g.hop_kind = SupportKind::Ground;
          g.hop_x = a + maxr * static_cast<float>(g.dir);
          g.hop_key = nearest_monitor(w, a);
        }
      } else {
        g.support_x += static_cast<float>(g.dir) * leave * dt;
        if (g.support_x < left - maxr || g.support_x > right + maxr) {
          g.state = GroupState::Hidden;
          g.visible = 0;
        }
      }
      break;
    case GroupState::Hopping: {
      const float t = g.hop_t + (g.hop_kind == SupportKind::Ground && w.hurry_snowmen ? 2 * dt : dt);
      if (t < HOP_SECONDS) {
        g.hop_t = t;
      } else if (g.hop_kind == SupportKind::Ground) {
        g.support_kind = SupportKind::Ground;
        g.support_x = g.hop_x;
        g.support_key = g.hop_key;
        g.state = GroupState::Leaving;
      } else {
        if (window_pile(w, g.hop_key)) {
          g.support_kind = SupportKind::Window;
          g.support_x = g.hop_x;
          g.support_key = g.hop_key;
        }
        g.state = GroupState::Returning;
      }
      break;
    }
    case GroupState::Hidden:
      if (hide) break;
      g.walk_t += dt;
      if (g.walk_t >= 0) {
        if (g.support_kind == SupportKind::Ground) g.support_x = g.dir < 0 ? left - maxr : right + maxr;
        g.state = GroupState::Peeking;
        g.hop_t = 0;
      }
      break;
    case GroupState::Peeking:
      if (hide) {
        g.state = GroupState::Leaving;
      } else if (g.support_kind != SupportKind::Ground) {
        g.state = GroupState::Returning;
      } else if (move_towards(g.support_x, g.dir < 0 ? left + topr : right - topr, PEEK_SHARE * width * dt)) {
        g.hop_t += dt;
        if (g.hop_t >= PEEK_SECONDS) g.state = GroupState::Returning;
      }
      break;
    case GroupState::Returning:
      if (hide) {
        g.state = GroupState::Leaving;
      } else if (g.support_kind == SupportKind::Window) {
        const bool home_here = g.home_kind == static_cast<std::int32_t>(SupportKind::Window) && g.home_key == g.support_key;
        if (move_towards(g.support_x, home_here ? g.home_x : g.support_x, back * dt)) {
          g.state = GroupState::Idle;
          g.home_kind = -1;
        }
      } else {
        float goal = g.home_anchor;
        const Pile* home = nullptr;
        float home_w = 0;
        float end = 0;  // -1: hop up at the window's left end, +1 at its right end
        if (g.home_kind == -1) {
          goal = g.support_x;
        } else if (g.home_kind == static_cast<std::int32_t>(SupportKind::Window)) {
          home = window_pile(w, g.home_key);
          if (home) home_w = static_cast<float>(home->rect.r - home->rect.l);
          if (home && home_w > g.home_x) {
            const float pl = static_cast<float>(home->rect.l);
            end = g.support_x < pl + home_w / 2 ? -1.0f : 1.0f;
            goal = end < 0 ? pl - maxr : pl + home_w - 1 + maxr;
          } else {
            home = nullptr;  // gone, or now too narrow: back to where it stood, on the ground
          }
        }
        goal = std::clamp(goal, left + maxr, std::max(left + maxr, right - maxr));
        if (move_towards(g.support_x, goal, back * dt)) {
          if (home) {
            g.state = GroupState::Hopping;
            g.hop_t = 0;
            g.hop_from_x = g.support_x;
            g.hop_from_y = g.base_y;
            g.hop_kind = SupportKind::Window;
            g.hop_x = std::clamp(goal - end * maxr - static_cast<float>(home->rect.l), 0.0f, home_w - 1);
            g.hop_key = g.home_key;
          } else {
            g.state = GroupState::Idle;
            g.home_kind = -1;
          }
        }
      }
      break;
  }
}

}  // namespace

void update_shy_groups(World& w) {
  for (FigureGroup& g : w.figure_groups) {
    if (g.support_kind == SupportKind::Window || g.support_kind == SupportKind::Ground) walk(w, g);
  }
}

void set_hide_snowmen(World& w, bool hide) {
  if (hide && !w.hide_snowmen) {
    for (FigureGroup& g : w.figure_groups) {
      if (g.state == GroupState::Idle) g.walk_t = 1;
    }
  } else if (!hide && w.hide_snowmen) {
    for (std::size_t i = 0; i < w.figure_groups.size(); ++i) {
      FigureGroup& g = w.figure_groups[i];
      if (g.state != GroupState::Hidden) continue;
      int before = 0;
      for (std::size_t j = 0; j < i; ++j) {
        const FigureGroup& o = w.figure_groups[j];
        before += o.state == GroupState::Hidden && o.support_kind == SupportKind::Ground && g.support_kind == SupportKind::Ground &&
                  o.support_key == g.support_key && o.dir == g.dir;
      }
      g.walk_t = -RETURN_STAGGER * static_cast<float>(before);
    }
  }
  w.hide_snowmen = hide;
}

}  // namespace korvel
