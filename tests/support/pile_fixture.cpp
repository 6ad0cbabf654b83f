/*
 * Builds a World with one pile by hand, together with a run that spans the pile's whole width at
 * its base line.
 */
#include "support/pile_fixture.h"

#include <numeric>
#include <utility>

namespace korvel::test {

float total(const std::vector<float>& heights) { return std::accumulate(heights.begin(), heights.end(), 0.0f); }

OnePile::OnePile(std::vector<float> heights, Rect rect, std::uint64_t key, std::uint64_t seed)
    : w(new_world(seed, 1)), key(key) {
  Pile p;
  p.rect = rect;
  p.heights = std::move(heights);
  w.piles[key] = std::move(p);
  run.kind = RunKind::Window;
  run.key = key;
  run.base = rect.t;
  run.x0 = rect.l;
  // Each column is 2 px wide, so 5 heights from l = 100 end the run at 110.
  run.x1 = rect.l + 2 * static_cast<std::int32_t>(w.piles[key].heights.size());
  run.origin = rect.l;
}

}  // namespace korvel::test
