// Drawing the most decorated trees a desktop can hold: four tall trees with tinsel (the most
// strands), lights, ornaments and a topper, one of them growing in. What the trees cost the UI
// thread per frame, layout included.
#include <benchmark/benchmark.h>

#include <vector>

#include "draw/draw.h"
#include "tree/tree_draw.h"
#include "tree/tree_place.h"

namespace korvel {
namespace {

std::vector<Tree> four_trees() {
  std::vector<Tree> trees;
  const TreeStyle styles[] = {TreeStyle::Fir, TreeStyle::Nordic, TreeStyle::Storybook, TreeStyle::Fir};
  for (int i = 0; i < 4; ++i) {
    Tree t;
    t.spec.on = true;
    t.spec.h = 0.6f;
    t.spec.style = styles[i];
    t.spec.place = {TreePlaceKind::At, 0.125f + 0.25f * static_cast<float>(i)};
    t.spec.garland = Garland::Tinsel;
    t.spec.lights = Lights::Colorful;
    t.spec.pattern = LightPattern::Twinkle;
    t.progress = i == 3 ? 0.7f : 1.0f;
    t.placement = place_tree(t.spec, Rect{0, 0, 3840, 2100}, 2100);
    t.tier_sway = {2, 1.5f, 1, 0.5f};
    trees.push_back(t);
  }
  return trees;
}

void BM_DrawFourTrees(benchmark::State& state) {
  const std::vector<Tree> trees = four_trees();
  DrawList dl = new_draw_list();
  double t = 0;
  for (auto _ : state) {
    clear_draw_list(dl);
    for (const Tree& tree : trees) draw_tree(dl, *tree.placement, tree.spec, t, 2.0f, tree);
    t += 1.0 / 60;
    benchmark::DoNotOptimize(dl.cmds.data());
  }
  state.counters["cmds"] = static_cast<double>(dl.cmds.size());
}
BENCHMARK(BM_DrawFourTrees);

}  // namespace
}  // namespace korvel

BENCHMARK_MAIN();
