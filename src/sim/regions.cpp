#include "sim/regions.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "sim/figures.h"
#include "sim/point_in.h"
#include "sim/sim.h"
#include "tree/tier_outline.h"

namespace korvel {

namespace {

// Snow counts as scoopable where a scoop would gather enough, under a surface higher than
// MIN_SNOW_TOP (px at scale 1).
constexpr float MIN_SNOW_TOP = 1.5f;
// A figure's region reaches this far beyond its edge, px at scale 1.
constexpr float FIGURE_MARGIN = 4;
// The edited tree's regions reach this far beyond its rectangle, px at scale 1.
constexpr float TREE_EDIT_MARGIN = 12;

bool overlaps(const Rect& p, const Rect& r) { return p.l < r.r && r.l < p.r && p.t < r.b && r.t < p.b; }

bool overlaps_any(const std::vector<Rect>& rects, const Rect& r) {
  return std::any_of(rects.begin(), rects.end(), [&](const Rect& p) { return overlaps(p, r); });
}

// The pieces of r that no window of the frame covers, appended to out; `pieces` and `next` are
// working room.
void add_uncovered(const World& w, const Rect& r, std::vector<Rect>& out, std::vector<Rect>& pieces,
                   std::vector<Rect>& next) {
  pieces.clear();
  pieces.push_back(r);
  for (const WindowRect& win : w.windows) {
    next.clear();
    for (const Rect& p : pieces) subtract_rect(p, win.rect, next);
    pieces.swap(next);
    if (pieces.empty()) return;
  }
  out.insert(out.end(), pieces.begin(), pieces.end());
}

void add_uncovered(World& w, const Rect& r, std::vector<Rect>& out) {
  add_uncovered(w, r, out, w.region_scratch.pieces, w.region_scratch.next);
}

bool tree_targetable(const Tree& t) { return !t.removed && t.spec.on && t.placement && !t.covered; }

Rect outline_box(const std::vector<Vec2>& pts) {
  float l = pts.front().x, t = pts.front().y, r = l, b = t;
  for (const Vec2& p : pts) {
    l = std::min(l, p.x);
    t = std::min(t, p.y);
    r = std::max(r, p.x);
    b = std::max(b, p.y);
  }
  return {to_int<std::int32_t>(std::floor(l)), to_int<std::int32_t>(std::floor(t)), to_int<std::int32_t>(std::ceil(r)),
          to_int<std::int32_t>(std::ceil(b))};
}

// scoop_share(k, reach) for k = -span..span at index k + span, the same floats the sum
// would compute term by term.
void fill_scoop_shares(std::vector<float>& shares, std::int64_t span, float reach) {
  shares.resize(static_cast<std::size_t>(2 * span + 1));
  for (std::int64_t k = -span; k <= span; ++k) shares[static_cast<std::size_t>(k + span)] = scoop_share(k, reach);
}

// Stretches of a pile run where a snowball could be scooped. Each column's sum adds the terms of
// its reach from left to right (a column outside the run adds an exact zero, which changes no
// sum), and the columns are summed side by side, one share at a time, so that no column waits
// on the one before.
void add_snow_regions(const World& w, const PileRun& run, RegionScratch& scratch, std::vector<Rect>& out) {
  const std::vector<float>* heights = run_heights(w, run);
  if (!heights) return;
  const std::vector<float>& h = *heights;
  const float s = w.scale;
  const std::vector<float>& shares = scratch.shares;
  const std::int64_t span = (static_cast<std::int64_t>(shares.size()) - 1) / 2;
  const float need = scoop_need(s);
  const std::int64_t a = (static_cast<std::int64_t>(run.x0) - run.origin) / 2;
  const std::int64_t b = (static_cast<std::int64_t>(run.x1) - run.origin) / 2;
  if (b <= a) return;
  const std::int64_t n = static_cast<std::int64_t>(h.size());
  const std::int64_t lo = std::max<std::int64_t>(a, 0), hi = std::min(b, n);  // the columns read
  // No column above the least top a region needs: nothing to find (a bare run, most of them).
  float highest = 0;
  for (std::int64_t j = lo; j < hi; ++j) highest = std::max(highest, h[static_cast<std::size_t>(j)]);
  if (!(highest > MIN_SNOW_TOP * s)) return;
  const std::size_t cols = static_cast<std::size_t>(b - a);

  // padded[i] is column a - span + i, zero where it is not read.
  std::vector<float>& padded = scratch.padded;
  padded.assign(cols + static_cast<std::size_t>(2 * span), 0.0f);
  for (std::int64_t j = lo; j < hi; ++j) padded[static_cast<std::size_t>(j - a + span)] = h[static_cast<std::size_t>(j)];
  std::vector<float>& totals = scratch.totals;
  std::vector<float>& tops = scratch.tops;
  totals.assign(cols, 0.0f);
  tops.assign(cols, 0.0f);
  for (std::size_t k = 0; k < shares.size(); ++k) {
    const float share = shares[k];
    const float* col = padded.data() + k;
    for (std::size_t i = 0; i < cols; ++i) {
      totals[i] += col[i] * share;
      tops[i] = std::max(tops[i], col[i]);
    }
  }

  const std::int32_t lift = to_int<std::int32_t>(8 * s);
  const std::int32_t drop = to_int<std::int32_t>(3 * s);
  bool open = false;
  std::int64_t start = 0;
  float run_top = 0;
  for (std::int64_t c = a; c <= b; ++c) {
    const std::size_t i = static_cast<std::size_t>(c - a);
    const float top = c < b ? tops[i] : 0.0f;
    const bool snow = c < b && totals[i] >= need && top > MIN_SNOW_TOP * s;
    if (!open) {
      if (snow) {
        open = true;
        start = c;
        run_top = top;
      }
    } else if (snow) {
      run_top = std::max(run_top, top);
    } else {
      open = false;
      out.push_back({to_int<std::int32_t>(static_cast<double>(run.origin) + 2.0 * static_cast<double>(start)),
                     run.base - (to_int<std::int32_t>(std::ceil(run_top)) + lift),
                     to_int<std::int32_t>(static_cast<double>(run.origin) + 2.0 * static_cast<double>(c)), run.base + drop});
    }
  }
}

}  // namespace

void subtract_rect(const Rect& a, const Rect& b, std::vector<Rect>& out) {
  if (a.l >= b.r || b.l >= a.r || a.t >= b.b || b.t >= a.b) {
    out.push_back(a);
    return;
  }
  const std::int32_t it = std::max(a.t, b.t), ib = std::min(a.b, b.b);
  for (const Rect& c : {Rect{a.l, a.t, a.r, it}, Rect{a.l, ib, a.r, a.b}, Rect{a.l, it, b.l, ib}, Rect{b.r, it, a.r, ib}}) {
    if (c.r > c.l && c.b > c.t) out.push_back(c);
  }
}

std::vector<Rect> subtract_rect(const Rect& a, const Rect& b) {
  std::vector<Rect> out;
  subtract_rect(a, b, out);
  return out;
}

HandleHit point_in_capsule(const Rect& rect, float x, float y, float radius) {
  const float l = static_cast<float>(rect.l), t = static_cast<float>(rect.t);
  const float r = static_cast<float>(rect.r), b = static_cast<float>(rect.b);
  const float rr = radius * radius;
  if ((x - l) * (x - l) + (y - t) * (y - t) <= rr) return {HandleHit::Kind::LeftHandle, 0};
  if ((x - r) * (x - r) + (y - t) * (y - t) <= rr) return {HandleHit::Kind::RightHandle, 0};
  if (t <= y && y < b && l <= x && x < r) return {HandleHit::Kind::Body, x - (l + r) / 2};
  return {HandleHit::Kind::Miss, 0};
}

// The edited tree's rectangle grown by its margin, when it yields regions at all.
std::optional<Rect> tree_edit_rect(const World& w) {
  const Tree* front = nullptr;
  for (auto it = w.trees.rbegin(); it != w.trees.rend(); ++it) {
    if (!it->removed) {
      front = &*it;
      break;
    }
  }
  if (!front || !tree_targetable(*front)) return std::nullopt;
  const std::int32_t m = to_int<std::int32_t>(std::ceil(TREE_EDIT_MARGIN * w.scale));
  const Rect& r = front->placement->rect;
  const Rect grown{r.l - m, r.t - m, r.r + m, r.b + m};
  if (overlaps_any(w.paused, grown)) return std::nullopt;
  return grown;
}

std::vector<Rect> tree_grab_rects(const World& w) {
  std::vector<Rect> out, pieces, next;
  if (const std::optional<Rect> grown = tree_edit_rect(w)) add_uncovered(w, *grown, out, pieces, next);
  return out;
}

bool pick_tree(World& w, float x, float y) {
  for (const WindowRect& win : w.windows) {
    if (point_in_rect(win.rect, x, y)) return false;
  }
  for (std::size_t i = w.trees.size(); i-- > 0;) {
    const Tree& t = w.trees[i];
    if (!tree_targetable(t)) continue;
    const TreePlacement& pl = *t.placement;
    bool hit = point_in_rect(pl.trunk, x, y);
    for (std::size_t k = 0; !hit && k < pl.ledges.size(); ++k) {
      hit = point_in_outline(tier_outline(pl, t.spec.style, t.spec.topper, k), {x, y});
    }
    if (!hit) continue;
    Tree picked = std::move(w.trees[i]);
    w.trees.erase(w.trees.begin() + static_cast<std::ptrdiff_t>(i));
    std::size_t at = 0;
    for (std::size_t j = w.trees.size(); j-- > 0;) {
      if (!w.trees[j].removed) {
        at = j + 1;
        break;
      }
    }
    w.picked_tree = picked.config_index;
    w.trees.insert(w.trees.begin() + static_cast<std::ptrdiff_t>(at), std::move(picked));
    return true;
  }
  return false;
}

void rebuild_grab_regions(World& w) {
  std::vector<Rect>& out = w.grab_regions;
  out.clear();
  const float reach = SCOOP_REACH * w.scale;
  fill_scoop_shares(w.region_scratch.shares, static_cast<std::int64_t>(std::ceil(reach)), reach);
  for (const PileRun& run : w.pile_runs) add_snow_regions(w, run, w.region_scratch, out);
  const float margin = FIGURE_MARGIN * w.scale;
  for (const Figure& f : w.figures) {
    const FigureGroup* g = group_of(w, f.id);
    if (g && g->state == GroupState::Hidden) continue;
    const float half = f.r + margin;
    out.push_back({to_int<std::int32_t>(f.x - half), to_int<std::int32_t>(f.y - half), to_int<std::int32_t>(f.x + half),
                   to_int<std::int32_t>(f.y + half)});
  }
  for (const Tree& t : w.trees) {
    if (!tree_targetable(t)) continue;
    const TreePlacement& pl = *t.placement;
    add_uncovered(w, pl.trunk, out);
    std::vector<Vec2>& outline = w.region_scratch.outline;
    for (std::size_t k = 0; k < pl.ledges.size(); ++k) {
      tier_outline(pl, t.spec.style, t.spec.topper, k, outline);
      if (!outline.empty()) add_uncovered(w, outline_box(outline), out);
    }
  }
  if (w.tree_edit_mode) {
    if (const std::optional<Rect> grown = tree_edit_rect(w)) add_uncovered(w, *grown, out);
  }
  std::erase_if(out, [&](const Rect& r) { return overlaps_any(w.paused, r); });
}

void clear_snow(World& w) {
  w.particles.clear();
  w.splats.clear();
  w.figures.clear();
  w.figure_groups.clear();
  w.held.reset();
  // A tree hold ends as a release would, so a tree dragged so far keeps its new place.
  if (w.held_tree.held_tree_item != -1) release_held(w);
  w.trail.fill(TrailRecord{});
  for (auto& [hwnd, pile] : w.piles) {
    std::fill(pile.heights.begin(), pile.heights.end(), 0.0f);
    pile.icicles.clear();
    pile.laden_time = 0;
  }
  for (GroundPile& g : w.ground_piles) std::fill(g.heights.begin(), g.heights.end(), 0.0f);
}

}  // namespace korvel
