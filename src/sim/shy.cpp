#include "sim/shy.h"

#include <algorithm>

#include "sim/figures.h"
#include "sim/sim.h"

namespace korvel {

namespace {

constexpr float WALK_SHARE = 0.5f;   // of the monitor's width per second, walking
constexpr float PEEK_SHARE = 0.125f; // of the monitor's width per second, peeking in
constexpr float HURRY = 4;           // times as fast leaving while the screen is shared
constexpr float HOP_SECONDS = 0.4f;  // a hop's length
constexpr float PEEK_SECONDS = 1.5f; // the look before it comes back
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

// What a walking group's step needs of its monitor and its balls.
struct Walk {
  float left = 0, right = 0, width = 0;  // the monitor it walks on
  float maxr = 0, topr = 0;              // its widest ball's radius and its top ball's
  bool dressed = false;                  // a snowman (its top ball has a dress), not a snowball
  float dt = 0;
  float leave = 0, back = 0;             // walking speeds away and back, px/s
  bool hide = false;                     // the snowmen are to hide
};

// A dressed snowman waits a second, then sets off toward the nearer edge of the monitor,
// remembering where it stood.
void wait_to_leave(FigureGroup& g, const Walk& k) {
  if (!(k.dressed && k.hide)) {
    g.walk_t = 0;
    return;
  }
  g.walk_t += k.dt;
  if (g.walk_t < 1) return;
  g.dir = g.anchor_x - k.left < k.right - g.anchor_x ? -1 : 1;
  g.home_kind = g.support_kind;
  g.home_x = g.support_x;
  g.home_key = g.support_key;
  g.home_anchor = g.anchor_x;
  g.state = GroupState::Leaving;
}

// Along its window to the end and down onto the ground, then along the ground until it is past
// the monitor's edge; it turns back as soon as the snowmen need not hide.
void leave(World& w, FigureGroup& g, const Walk& k) {
  if (!k.hide) {
    g.state = GroupState::Returning;
    return;
  }
  if (g.support_kind == SupportKind::Window) {
    const Pile* p = window_pile(w, g.support_key);
    if (!p) return;
    const float goal = g.dir < 0 ? 0.0f : static_cast<float>(p->rect.r - p->rect.l - 1);
    if (!move_towards(g.support_x, goal, k.leave * k.dt)) return;
    const float a = goal + static_cast<float>(p->rect.l);
    g.state = GroupState::Hopping;
    g.hop_t = 0;
    g.hop_from_x = a;
    g.hop_from_y = g.base_y;
    g.hop_kind = SupportKind::Ground;
    g.hop_x = a + k.maxr * static_cast<float>(g.dir);
    g.hop_key = nearest_monitor(w, a);
    return;
  }
  g.support_x += static_cast<float>(g.dir) * k.leave * k.dt;
  if (g.support_x < k.left - k.maxr || g.support_x > k.right + k.maxr) {
    g.state = GroupState::Hidden;
    g.visible = 0;
  }
}

// A hop down onto the ground (twice as fast in a hurry) goes on leaving; one up onto the home
// window goes on returning there.
void hop(World& w, FigureGroup& g, const Walk& k) {
  const float t = g.hop_t + (g.hop_kind == SupportKind::Ground && w.hurry_snowmen ? 2 * k.dt : k.dt);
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
}

// Hidden until the snowmen may show again and its turn (walk_t, staggered) has come; then it
// stands just beyond the edge it left by, ready to peek.
void wait_hidden(FigureGroup& g, const Walk& k) {
  if (k.hide) return;
  g.walk_t += k.dt;
  if (g.walk_t < 0) return;
  if (g.support_kind == SupportKind::Ground) g.support_x = g.dir < 0 ? k.left - k.maxr : k.right + k.maxr;
  g.state = GroupState::Peeking;
  g.hop_t = 0;
}

// Slowly in until its head shows, a moment's look, then back home.
void peek(FigureGroup& g, const Walk& k) {
  if (k.hide) {
    g.state = GroupState::Leaving;
  } else if (g.support_kind != SupportKind::Ground) {
    g.state = GroupState::Returning;
  } else if (move_towards(g.support_x, g.dir < 0 ? k.left + k.topr : k.right - k.topr, PEEK_SHARE * k.width * k.dt)) {
    g.hop_t += k.dt;
    if (g.hop_t >= PEEK_SECONDS) g.state = GroupState::Returning;
  }
}

// Back to its spot: on its home window straight there; on the ground to the home window's
// nearer end and a hop up, or, when that window is gone or too narrow now, to where it stood.
void come_back(World& w, FigureGroup& g, const Walk& k) {
  if (k.hide) {
    g.state = GroupState::Leaving;
    return;
  }
  if (g.support_kind == SupportKind::Window) {
    const bool home_here = g.home_kind == SupportKind::Window && g.home_key == g.support_key;
    if (move_towards(g.support_x, home_here ? g.home_x : g.support_x, k.back * k.dt)) {
      g.state = GroupState::Idle;
      g.home_kind.reset();
    }
    return;
  }
  float goal = g.home_anchor;
  const Pile* home = nullptr;
  float home_w = 0;
  float end = 0;  // -1: hop up at the window's left end, +1 at its right end
  if (!g.home_kind) {
    goal = g.support_x;
  } else if (g.home_kind == SupportKind::Window) {
    home = window_pile(w, g.home_key);
    if (home) home_w = static_cast<float>(home->rect.r - home->rect.l);
    if (home && home_w > g.home_x) {
      const float pl = static_cast<float>(home->rect.l);
      end = g.support_x < pl + home_w / 2 ? -1.0f : 1.0f;
      goal = end < 0 ? pl - k.maxr : pl + home_w - 1 + k.maxr;
    } else {
      home = nullptr;  // gone, or now too narrow: back to where it stood, on the ground
    }
  }
  goal = std::clamp(goal, k.left + k.maxr, std::max(k.left + k.maxr, k.right - k.maxr));
  if (!move_towards(g.support_x, goal, k.back * k.dt)) return;
  if (home) {
    g.state = GroupState::Hopping;
    g.hop_t = 0;
    g.hop_from_x = g.support_x;
    g.hop_from_y = g.base_y;
    g.hop_kind = SupportKind::Window;
    g.hop_x = std::clamp(goal - end * k.maxr - static_cast<float>(home->rect.l), 0.0f, home_w - 1);
    g.hop_key = g.home_key;
  } else {
    g.state = GroupState::Idle;
    g.home_kind.reset();
  }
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
  Walk k;
  k.left = static_cast<float>(w.monitors[mi].rect.l);
  k.right = static_cast<float>(w.monitors[mi].rect.r);
  k.width = k.right - k.left;
  for (std::uint32_t id : g.members) {
    if (const Figure* f = find_figure(w, id)) {
      k.maxr = std::max(k.maxr, f->r);
      k.topr = f->r;
    }
  }
  const Figure* last = g.members.empty() ? nullptr : find_figure(w, g.members.back());
  k.dressed = last && last->dress;
  k.dt = w.dt;
  k.leave = WALK_SHARE * k.width * (w.hurry_snowmen ? HURRY : 1);
  k.back = WALK_SHARE * k.width;
  k.hide = w.hide_snowmen;

  switch (g.state) {
    case GroupState::Idle:
      wait_to_leave(g, k);
      break;
    case GroupState::Leaving:
      leave(w, g, k);
      break;
    case GroupState::Hopping:
      hop(w, g, k);
      break;
    case GroupState::Hidden:
      wait_hidden(g, k);
      break;
    case GroupState::Peeking:
      peek(g, k);
      break;
    case GroupState::Returning:
      come_back(w, g, k);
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

void apply_shy_snowmen(World& w, bool hide, bool hurry) {
  w.hurry_snowmen = hurry;
  set_hide_snowmen(w, hide);
}

}  // namespace korvel
