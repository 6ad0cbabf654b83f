// Snowballs and snowmen put into a World by hand for the tests, with the identities the World's
// counter gives.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/figure.h"

namespace korvel {
struct World;
}

namespace korvel::test {

// A ball centred at (x, y) of radius r holding half a disc of snow, with a seed of its own.
std::uint32_t add_ball(World& w, float x, float y, float r, FigureState state = FigureState::Grouped);

// A group of these balls (bottom first) on the given support.
FigureGroup& add_group(World& w, std::vector<std::uint32_t> members, SupportKind kind, float support_x,
                       std::uint64_t key = 0);

// Gives the ball a plain dress in the first three dress colours, its eyes open.
FigureDress& dress(World& w, std::uint32_t id);

}  // namespace korvel::test
