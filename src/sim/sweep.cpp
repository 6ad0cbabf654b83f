/*
 * Turns the straight path between two cursor samples into damage on the piles it crosses. The path
 * is walked in small substeps, and each one edits the height columns of the runs it touches in
 * place, so later substeps meet the snow that earlier ones moved. Snow that is thrown up, or finds
 * no room where it is pushed, collects in the World's spill list and becomes clumps only after the
 * walk. The cursor samples and the smoothed velocity must be current before the sweep runs.
 */
#include "sim/sweep.h"

#include <algorithm>
#include <cmath>

#include "sim/particle.h"
#include "sim/point_in.h"
#include "sim/rng.h"
#include "sim/sim.h"
#include "sim/window_piles.h"

namespace korvel {

namespace {

constexpr float MIN_SPEED = 250;    // px/s at scale 1
constexpr int MAX_SUBSTEPS = 400;
constexpr float BLADE_RADIUS = 6;   // px at scale 1
constexpr float BLADE_DEPTH = 0.8f; // of the radius
constexpr float GROUND_CAP = 26, WINDOW_CAP = 16;  // px at scale 1 the pushed snow piles up to
constexpr float CLUMP_AMOUNT = 2;   // px^2 at scale 1 that each thrown clump carries at least

// Rounds down where plain division rounds toward zero: -1 gives -1, not 0, so a pixel left of the
// run's origin is not mistaken for column 0.
std::int64_t floor_div2(std::int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

// Snow thrown off a window's pile starts just behind that window.
float run_depth(const World& w, const PileRun& run) {
  return run.kind == RunKind::Ground ? 0.5f : depth_behind_window(w, run.key);
}

void spawn_clump_at_depth(World& w, float x, float y, float vx, float vy, float amount, float depth) {
  // A null result means there is no clump to place, so the depth is set only on a real one.
  if (Particle* p = spawn_clump(w, x, y, vx, vy, amount)) p->depth = depth;
}

}  // namespace

bool cursor_sweeps(const World& w) {
  const float cvx = w.cursor_vel.x, cvy = w.cursor_vel.y;
  return !(std::sqrt(cvx * cvx + cvy * cvy) < MIN_SPEED * w.scale);
}

void sweep_piles(World& w) {
  const CursorSample& cur = w.cursor;
  const CursorSample& prev = w.prev_cursor;
  // Both samples must be present, since one alone gives no path.
  if (cur.present != 1 || prev.present != 1 || w.shift || w.held || w.held_tree.held_tree_item != -1) return;
  if (point_in_any(w.paused, cur.x, cur.y) || point_in_any(w.paused, prev.x, prev.y)) return;
  const float s = w.scale;
  const float cvx = w.cursor_vel.x, cvy = w.cursor_vel.y;
  if (!cursor_sweeps(w)) return;

  const float dx = cur.x - prev.x, dy = cur.y - prev.y;
  // One substep per 2 px of travel: 30 px gives 15. The lower bound keeps the divisions by n
  // valid; beyond 800 px the steps grow longer instead of more numerous.
  const int n = std::clamp(to_int<int>(std::ceil(0.5f * std::sqrt(dx * dx + dy * dy))), 1, MAX_SUBSTEPS);
  const float radius = BLADE_RADIUS * s;
  const float side = cvx < 0 ? -1.0f : 1.0f;
  const bool sideways = std::fabs(cvx) > 0.5f * std::fabs(cvy);
  const float forward = sideways ? 0.7f : 0.5f, backward = sideways ? 0.3f : 0.5f;
  // Columns are 2 px wide. At scale 1 this is 5 columns, or 10 px, which puts the pushed snow
  // outside the 6 px blade.
  const std::int64_t o = to_int<std::int64_t>(std::round((radius + 4) / 2));
  std::vector<SweepSpill>& spills = w.sweep_spills;
  spills.clear();

  for (int i = 1; i <= n; ++i) {
    const float px = prev.x + dx * static_cast<float>(i) / static_cast<float>(n);
    const float py = prev.y + dy * static_cast<float>(i) / static_cast<float>(n);
    for (const PileRun& run : w.pile_runs) {
      if (!(static_cast<float>(run.x0) - radius <= px && px < static_cast<float>(run.x1) + radius)) continue;
      std::vector<float>* heights = run_heights(w, run);
      if (!heights) continue;
      std::vector<float>& h = *heights;
      const std::int64_t c = std::clamp<std::int64_t>(to_int<std::int32_t>(px), run.x0, run.x1 - 1);
      const std::int64_t rel = c - run.origin;
      if (rel < -1) continue;
      const std::int64_t col = rel / 2;
      if (col < 0 || static_cast<std::uint64_t>(col) >= h.size()) continue;
      const float here = h[static_cast<std::size_t>(col)];
      const float base = static_cast<float>(run.base);
      // y grows downward. With base 1000, height 10 and scale 1, the cursor cuts from y 988.5 to
      // 1002.
      if (!(here >= 0.4f && py <= base + 2 && py >= base - here - 1.5f * s)) continue;
      const float depth = run_depth(w, run);
      const float cap = (run.kind == RunKind::Ground ? GROUND_CAP : WINDOW_CAP) * s;
      auto exists = [&](std::int64_t j) { return j >= 0 && static_cast<std::uint64_t>(j) < h.size(); };

      // The cut: a round blade under the cursor keeps what lies below its edge.
      float pushed = 0;
      const std::int64_t first = floor_div2(static_cast<std::int64_t>(to_int<std::int32_t>(px - radius)) - run.origin);
      const std::int64_t last = floor_div2(static_cast<std::int64_t>(to_int<std::int32_t>(px + radius)) - run.origin);
      for (std::int64_t j = first; j <= last; ++j) {
        const float xc = static_cast<float>(run.origin) + 2 * static_cast<float>(j) + 1;
        const std::int32_t ixc = to_int<std::int32_t>(xc);
        const float k = (xc - px) / radius;
        if (!(run.x0 <= ixc && ixc < run.x1) || !(std::fabs(k) < 1) || !exists(j)) continue;
        float& hj = h[static_cast<std::size_t>(j)];
        // With base 1000, py 995 and scale 1, 5 px may stay under the blade's centre and nearly
        // 9.8 px at its rim.
        const float allowed = std::max(0.0f, base - py + (1 - std::sqrt(1 - k * k)) * BLADE_DEPTH * radius);
        if (!(hj > allowed)) continue;
        // Each substep takes 80% of the excess: a height of 10 with 5 allowed drops to 6, and the
        // 4 cut splits into 1.8 thrown and 2.2 pushed.
        const float cut = 0.8f * (hj - allowed);
        hj -= cut;
        spills.push_back({xc, base - allowed - 1, 0.45f * cut, depth});
        pushed += 0.55f * cut;
      }

      // The push: most of the cut snow lands o columns ahead, the rest behind.
      if (pushed > 0) {
        const std::int64_t cc = floor_div2(static_cast<std::int64_t>(to_int<std::int32_t>(px)) - run.origin);
        for (auto [sign, share] : {std::pair{side, forward}, std::pair{-side, backward}}) {
          const float q = share * pushed;
          const std::int64_t target = cc + to_int<std::int64_t>(sign * static_cast<float>(o));
          const std::pair<std::int64_t, float> parts[3] = {{target - 1, 0.25f * q}, {target, 0.5f * q}, {target + 1, 0.25f * q}};
          for (auto [j, part] : parts) {
            float rest = part;
            if (exists(j)) {
              float& hj = h[static_cast<std::size_t>(j)];
              // A column already above the cap takes nothing but is not lowered; what does not fit
              // is thrown up instead.
              const float take = std::min(part, std::max(0.0f, cap - hj));
              hj += take;
              rest = part - take;
            }
            if (rest > 0) spills.push_back({px, base - here, rest, depth});
          }
        }
      }
    }
  }

  // The thrown snow leaves as clumps of at least 2 s each, the rest from the cursor.
  float sum = 0;
  for (const SweepSpill& sp : spills) {
    sum += sp.amount;
    // Small spills add up until they make a clump, which leaves from the spill that completes it:
    // at scale 1, 0.9, 0.8 and 0.6 leave as 2.3 from the third.
    if (sum < CLUMP_AMOUNT * s) continue;
    const float vx = 0.45f * cvx + 160 * s * (2 * uniform(w.rng) - 1);
    const float vy = 0.2f * cvy - (200 + 350 * uniform(w.rng)) * s;
    spawn_clump_at_depth(w, sp.x, sp.y, vx, vy, sum, sp.depth);
    sum = 0;
  }
  if (sum > 0) {
    const float vy = -(200 + 300 * uniform(w.rng)) * s;
    spawn_clump_at_depth(w, cur.x, cur.y - 2, 0.4f * cvx, vy, sum, spills.empty() ? 0.5f : spills.back().depth);
  }
}

}  // namespace korvel
