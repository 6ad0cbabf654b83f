// Snow piles built by hand for the simulation tests: one window pile in a World of its own, and
// the snow a list of column heights holds.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/pile_run.h"
#include "sim/sim.h"

namespace korvel::test {

// The snow of the columns, added up in their order.
float total(const std::vector<float>& heights);

// A World of the seed holding one window pile under `key` with the heights in its 2 px columns
// from rect.l on, and the run along the pile's whole top edge that the landing phase hands on.
struct OnePile {
  OnePile(std::vector<float> heights, Rect rect, std::uint64_t key, std::uint64_t seed);
  std::vector<float>& h() { return w.piles.at(key).heights; }

  World w;
  PileRun run;
  std::uint64_t key;
};

}  // namespace korvel::test
