/*
 * Builds simulation figures directly in a World's lists. Balls and groups draw their identities
 * from the same counter, so an id returned for a ball can go straight into a group's members or to
 * dress().
 */
#include "support/figure_fixture.h"

#include <numbers>

#include "sim/figures.h"
#include "sim/sim.h"

namespace korvel::test {

std::uint32_t add_ball(World& w, float x, float y, float r, FigureState state) {
  Figure f;
  f.id = next_figure_identity(w);
  f.seed = 0x123456789ull * f.id;
  f.x = x;
  f.y = y;
  f.r = r;
  // Half of the disc's area: a radius of 2 holds about 6.28.
  f.snow = std::numbers::pi_v<float> * r * r / 2;
  f.state = state;
  w.figures.push_back(std::move(f));
  return w.figures.back().id;
}

FigureGroup& add_group(World& w, std::vector<std::uint32_t> members, SupportKind kind, float support_x,
                       std::uint64_t key) {
  FigureGroup g;
  g.members = std::move(members);
  g.support_kind = kind;
  g.support_x = support_x;
  g.support_key = key;
  g.id = next_figure_identity(w);
  w.figure_groups.push_back(std::move(g));
  // Refers to the stored group, so a test can go on changing it.
  return w.figure_groups.back();
}

FigureDress& dress(World& w, std::uint32_t id) {
  // The id must belong to a figure already in the World; a dress it had is replaced.
  Figure* f = find_figure(w, id);
  f->dress = std::make_unique<FigureDress>();
  f->dress->hat_color = DRESS_COLORS[0];
  f->dress->accent_color = DRESS_COLORS[1];
  f->dress->scarf_color = DRESS_COLORS[2];
  f->dress->blink_at = -10;
  return *f->dress;
}

}  // namespace korvel::test
