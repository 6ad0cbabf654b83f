#include "scene/pile_draw.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/hash.h"
#include "core/pi.h"
#include "sim/column_max.h"
#include "sim/sim.h"

namespace korvel {

namespace {

constexpr float MIN_PILE_HEIGHT = 0.35f;  // px; thinner columns are not drawn
constexpr std::uint64_t GROUND_SEED_OFFSET = 43968;
constexpr std::uint64_t WINDOW_SEED_FACTOR = 0x517cc1b727220aULL;
constexpr std::uint64_t WINDOW_SEED_SALT = 0x1234;
constexpr std::uint64_t NOISE_OCTAVE_SALT = 0x55aa;
constexpr std::uint64_t SPARKLE_SALT = 0x77;
constexpr float SPARKLE_CHANCE = 0.016f;  // per column and twinkle cycle
constexpr Color SPARKLE_BLUE = rgba(200, 235, 255, 1);
constexpr std::size_t MAX_OVERHANG_COLUMNS = 16;

// A window in front of the run being drawn.
struct Occluder {
  std::int32_t left = 0;
  std::int32_t right = 0;
  float lim = 0;     // height above the run's base up to which snow stays visible under it
  float corner = 0;  // the window's corner radius, at most half its width
};

// The occluders of one run: a few in practice, so they live on the stack; a desktop with more
// windows over one run spills into the heap.
class Occluders {
 public:
  void clear() {
    n_ = 0;
    spill_.clear();
  }
  void push_back(const Occluder& o) {
    if (n_ < fixed_.size()) fixed_[n_++] = o;
    else spill_.push_back(o);
  }
  template <class F>
  void each(F f) const {
    for (std::size_t i = 0; i < n_; ++i) f(fixed_[i]);
    for (const Occluder& o : spill_) f(o);
  }

 private:
  std::array<Occluder, 32> fixed_{};
  std::size_t n_ = 0;
  std::vector<Occluder> spill_;
};

// What one run needs to know of its pile.
struct RunPile {
  const std::vector<float>* heights = nullptr;
  const Pile* window_pile = nullptr;  // null for a ground pile
  std::uint64_t seed = 0;
};


float height_at(const std::vector<float>& h, std::int64_t i) {
  return i >= 0 && static_cast<std::uint64_t>(i) < h.size() ? h[static_cast<std::size_t>(i)] : 0.0f;
}

std::optional<std::size_t> window_rank(const World& world, std::uint64_t hwnd) {
  for (std::size_t i = 0; i < world.windows.size(); ++i)
    if (world.windows[i].hwnd == hwnd) return i;
  return std::nullopt;
}

std::optional<RunPile> find_pile(const World& world, const PileRun& run) {
  if (run.kind == RunKind::Ground) {
    if (run.key >= world.ground_piles.size()) return std::nullopt;
    return RunPile{&world.ground_piles[static_cast<std::size_t>(run.key)].heights, nullptr,
                   run.key + GROUND_SEED_OFFSET};
  }
  const auto it = world.piles.find(run.key);
  if (it == world.piles.end()) return std::nullopt;
  return RunPile{&it->second.heights, &it->second, (run.key * WINDOW_SEED_FACTOR) ^ WINDOW_SEED_SALT};
}

// Two octaves of smooth value noise along one run, in [-1, 1]. The run is walked left to right
// and an octave's lattice values change only every few columns, so each octave keeps the pair
// it read last.
class PileNoise {
 public:
  PileNoise(std::uint64_t seed, bool ground)
      : periods_{ground ? 11.0 : 5.0, ground ? 3.3 : 2.1},
        amps_{ground ? 0.6f : 0.65f, ground ? 0.4f : 0.35f},
        seeds_{seed * HASH_PHI, (seed ^ NOISE_OCTAVE_SALT) * HASH_PHI} {
    for (int j = 0; j < 2; ++j) read_lattice(j, 0);
  }

  // The noise at pile coordinate m.
  float at(double m) {
    float n = 0;
    for (int j = 0; j < 2; ++j) {
      const double g = m / periods_[j];
      const std::int64_t i = hash_key(g);
      if (i != key_[j]) read_lattice(j, i);
      const float e = static_cast<float>(g - static_cast<double>(i));
      const float w = (3 - 2 * e) * e * e;
      const float v = v0_[j] + (v1_[j] - v0_[j]) * w;
      n += amps_[j] * (2 * v - 1);
    }
    return n;
  }

 private:
  void read_lattice(int j, std::int64_t i) {
    key_[j] = i;
    v0_[j] = hash01(seeds_[j], i);
    v1_[j] = hash01(seeds_[j], i + 1);
  }

  double periods_[2];      // px of pile coordinate between lattice points
  float amps_[2];          // each octave's weight
  std::uint64_t seeds_[2];
  std::int64_t key_[2]{};  // the lattice point left of the last coordinate read
  float v0_[2]{}, v1_[2]{};  // the hashes at key_ and key_ + 1
};

// The run's windows in front of it, with the snow height each leaves visible.
// A ground run counts as behind every window; a window run sees the windows before its own
// (`rank`: its window's place in the list, 0 when it is not there).
void gather_occluders(const World& world, const PileRun& run, std::size_t rank, float margin, Occluders& out) {
  out.clear();
  const bool ground = run.kind == RunKind::Ground;
  const float s = world.scale;
  const WindowIndex& ix = world.window_index;
  const bool ranked = ix.current && ix.surface_rank.size() == world.surfaces.size();
  for (std::size_t i = 0; i < world.surfaces.size(); ++i) {
    const Surface& sf = world.surfaces[i];
    const Rect& rc = sf.rect;
    if (!(rc.l < run.x1 && rc.r > run.x0 && rc.t < run.base &&
          static_cast<float>(rc.b) > static_cast<float>(run.base) - (2 * margin + 8 * s))) {
      continue;
    }
    const std::optional<std::size_t> r =
        ranked ? (ix.surface_rank[i] == WindowIndex::NO_RANK ? std::nullopt : std::optional<std::size_t>(ix.surface_rank[i]))
               : window_rank(world, sf.window);
    if (!r || (!ground && *r >= rank)) continue;
    out.push_back({rc.l, rc.r, static_cast<float>(run.base - rc.b - 1),
                   std::min(world.corner_radius, static_cast<float>(rc.r - rc.l) / 2)});
  }
}

// Visible height of every pixel column of the run into `vis`; returns the largest.
float visible_heights(const World& world, const PileRun& run, const RunPile& pile, const Occluders& occ,
                      std::vector<float>& vis) {
  const bool ground = pile.window_pile == nullptr;
  const float shift = ground ? 0.0f : pile.window_pile->slide_acc;
  const double noise_shift = ground ? 0.0 : pile.window_pile->shift_total;
  const float s = world.scale;
  const std::vector<float>& h = *pile.heights;
  vis.resize(static_cast<std::size_t>(std::max(0, run.x1 - run.x0)));
  PileNoise noise(pile.seed, ground);
  float top = 0;
  for (std::int32_t x = run.x0; x < run.x1; ++x) {
    const float u = (static_cast<float>(x - run.origin) - shift) * 0.5f - 0.5f;
    const float k = std::floor(u);
    const float f = u - k;
    const std::int64_t ki = hash_key(k);
    const float ht = (1 - f) * height_at(h, ki) + f * height_at(h, ki + 1);
    if (ht == 0) {  // bare: no bump and nothing for a window to hide
      vis[static_cast<std::size_t>(x - run.x0)] = 0;
      continue;
    }
    const double m = 0.5 * (static_cast<double>(x - run.origin) - noise_shift);
    const float bump = ground ? std::min(0.35f * ht, 5 * s) : std::min(0.22f * ht, 2.4f * s);
    float v = std::max(0.0f, ht + bump * noise.at(m));
    occ.each([&](const Occluder& o) {
      if (x < o.left || x >= o.right) return;
      const float d = static_cast<float>(std::min(o.right - 1 - x, x - o.left));
      const float e = std::max(0.0f, o.corner - d);
      const float limit = std::max(0.0f, o.lim + o.corner - std::sqrt(std::max(0.0f, o.corner * o.corner - e * e)));
      v = std::min(v, limit);
    });
    vis[static_cast<std::size_t>(x - run.x0)] = v;
    top = std::max(top, v);
  }
  return top;
}

// Appends `lists` Spans commands of `n` columns each at x, ramps in order, with their spans
// filled by `fill(column, spans_of_each_list)`; no temporary lists.
template <class Fill>
void append_span_lists(DrawList& list, float x, std::size_t n, std::span<const Ramp> ramps, Fill fill) {
  const std::size_t first = list.spans.size();
  list.spans.resize(first + n * ramps.size());
  Span* base = list.spans.data() + first;
  for (std::size_t i = 0; i < n; ++i) fill(i, base, n);
  for (std::size_t j = 0; j < ramps.size(); ++j) {
    DrawCmd cmd;
    cmd.tag = DrawTag::Spans;
    cmd.sub = static_cast<std::uint8_t>(ramps[j]);
    cmd.v[0] = x;
    cmd.first = static_cast<std::uint32_t>(first + j * n);
    cmd.count = static_cast<std::uint32_t>(n);
    list.cmds.push_back(cmd);
  }
}

void draw_surface(const World& world, DrawList& list, const PileRun& run, const RunPile& pile,
                  const std::vector<float>& vis) {
  const bool window = pile.window_pile != nullptr;
  const float s = world.scale;
  const float r = world.corner_radius;
  const bool rounded = window && r >= 1;
  const Rect wr = window ? pile.window_pile->rect : Rect{};
  const float base = static_cast<float>(run.base);
  const std::size_t n = vis.size();
  static constexpr Ramp WINDOW_RAMPS[] = {Ramp::Shadow, Ramp::Rim, Ramp::Body, Ramp::Lit};
  static constexpr Ramp GROUND_RAMPS[] = {Ramp::Rim, Ramp::Body, Ramp::Lit};
  const std::span<const Ramp> ramps = window ? std::span<const Ramp>(WINDOW_RAMPS) : std::span<const Ramp>(GROUND_RAMPS);
  append_span_lists(list, static_cast<float>(run.x0), n, ramps, [&](std::size_t i, Span* sp, std::size_t stride) {
    Span* shadow = window ? &sp[i] : nullptr;
    Span& rim = sp[(window ? 1 : 0) * stride + i];
    Span& body = sp[(window ? 2 : 1) * stride + i];
    Span& light = sp[(window ? 3 : 2) * stride + i];
    float h = vis[i];
    float y = base;
    const float x = static_cast<float>(run.x0 + static_cast<std::int32_t>(i));
    if (rounded) {
      const float v = std::max(0.0f, std::min(x + 0.5f - static_cast<float>(wr.l), static_cast<float>(wr.r) - x - 0.5f));
      if (v < r) {
        y = base + r - std::sqrt(std::max(0.0f, r * r - (r - v) * (r - v)));
        h *= 0.25f + 0.75f * std::sqrt(v / r);
      }
    }
    if (!(h >= MIN_PILE_HEIGHT)) {
      if (shadow) *shadow = {};
      rim = body = light = {};
      return;
    }
    const float top = y - h;
    if (shadow) *shadow = {y + s, y + s + std::min(1 + 0.18f * h, 3.0f) * s, 0.26f * std::min(h / (5 * s), 1.0f)};
    rim = {top - 1, top, 0.22f};
    body = {top, y + s, 1};
    const float before = vis[i == 0 ? 0 : i - 1];
    const float after = vis[i + 1 < n ? i + 1 : n - 1];
    light = {top, std::min(top + 2 * s, base), std::clamp(0.85f + 0.5f * (after - before) / (2 * s), 0.45f, 1.0f)};
  });
}

// The rounded snow hanging over a free end of a run; `left` picks the end.
void draw_overhang(const World& world, DrawList& list, const PileRun& run, const std::vector<float>& vis, bool left) {
  if (vis.empty()) return;
  const float s = world.scale;
  const float e = left ? vis.front() : vis.back();
  const float c5 = std::min(e, 8 * s);
  if (!(c5 >= 1.5f * s)) return;
  const std::size_t n = std::min<std::size_t>(to_int<std::size_t>(std::ceil(c5)), MAX_OVERHANG_COLUMNS);
  const float droop = std::min(0.4f * e, 3 * s);
  const float base = static_cast<float>(run.base);
  static constexpr Ramp RAMPS[] = {Ramp::Rim, Ramp::Body, Ramp::Lit};
  const float x = left ? static_cast<float>(run.x0) - static_cast<float>(n) : static_cast<float>(run.x1);
  append_span_lists(list, x, n, RAMPS, [&](std::size_t j, Span* sp, std::size_t stride) {
    const std::size_t distance = left ? n - 1 - j : j;
    const float t = (static_cast<float>(distance) + 0.5f) / c5;
    Span& rim = sp[j];
    Span& body = sp[stride + j];
    Span& light = sp[2 * stride + j];
    if (t >= 1) {
      rim = body = light = {};
      return;
    }
    const float top = base - 0.95f * e * std::sqrt(1 - t * t) + droop * t * t;
    const float bottom = base + droop * std::pow(t, 1.5f);
    rim = {top - 1, top, 0.22f};
    body = {top, bottom, 1};
    light = {top, std::min(top + 1.5f * s, bottom), 0.8f};
  });
}

void draw_sparkles(const World& world, DrawList& list, const PileRun& run, std::uint64_t seed,
                   const std::vector<float>& vis) {
  const float s = world.scale;
  const std::int64_t o0 = (std::int64_t{run.x0} - run.origin) / 2;
  const std::int64_t o1 = (std::int64_t{run.x1} - run.origin) / 2;
  const std::uint64_t phase_seed = (seed ^ SPARKLE_SALT) * HASH_PHI;
  for (std::int64_t o = o0; o < o1; ++o) {
    const std::int64_t px = run.origin + 2 * o;
    const std::int64_t at = px - run.x0;
    if (at < 0 || at >= static_cast<std::int64_t>(vis.size())) continue;
    const float v = vis[static_cast<std::size_t>(at)];
    if (!(v >= 2 * s)) continue;
    const double p = static_cast<double>(hash01(phase_seed, o)) * 7 + 1.3 * world.time;
    const std::int64_t c = hash_key(p);
    const float g = hash01(((static_cast<std::uint64_t>(o) << 20) ^ seed) * HASH_PHI, c);
    if (!(g < SPARKLE_CHANCE)) continue;
    const float alpha = 0.95f * std::sin(static_cast<float>(p - static_cast<double>(c)) * PI);
    const float size = (110 * g + 1.6f) * s;
    const Color colour = g < 0.004f ? SPARKLE_BLUE : WHITE;
    emit_sprite(list, SpriteKind::Sparkle, static_cast<float>(px + 1),
                static_cast<float>(run.base) - v + (90 * g + 0.8f) * s, size, 50 * g, with_alpha(colour, alpha));
  }
}

}  // namespace

void draw_piles(const World& world, DrawList& list, std::vector<float>& scratch) {
  Occluders occluders;
  // While the scene is built the index holds each run's and each surface's window rank.
  const WindowIndex& ix = world.window_index;
  const bool ranked = ix.current && ix.run_rank.size() == world.pile_runs.size();
  for (std::size_t at = world.pile_runs.size(); at-- > 0;) {
    const PileRun& run = world.pile_runs[at];
    const std::optional<RunPile> pile = find_pile(world, run);
    if (!pile) continue;
    // A pile without a column above 0 shows nothing anywhere: its windows in front need not be
    // looked for (most runs of a crowded desktop).
    if (highest_column(*pile->heights) <= 0) continue;
    const bool ground = run.kind == RunKind::Ground;
    const std::size_t rank = ground ? 0
                             : ranked ? (ix.run_rank[at] == WindowIndex::NO_RANK ? 0 : ix.run_rank[at])
                                      : window_rank(world, run.key).value_or(0);
    const float margin = (ground ? 26 : 16) * world.scale;
    gather_occluders(world, run, rank, margin, occluders);
    if (visible_heights(world, run, *pile, occluders, scratch) < MIN_PILE_HEIGHT) continue;
    draw_surface(world, list, run, *pile, scratch);
    if (ground || world.corner_radius < 1) {
      if (run.left_free) draw_overhang(world, list, run, scratch, true);
      if (run.right_free) draw_overhang(world, list, run, scratch, false);
    }
    draw_sparkles(world, list, run, pile->seed, scratch);
  }
}

}  // namespace korvel
