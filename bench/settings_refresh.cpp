// The settings window's refresh when nothing changed, which the frame step runs about once a
// second: the wanted state of every control compared with what the controls hold. It must stay
// far below a frame (the aim is under 50 µs), and it sends no message.
#include <benchmark/benchmark.h>

#include <vector>

#include "ui/settings_view.h"

namespace korvel {
namespace {

RefreshState busy_state() {
  RefreshState s;
  s.weather_on = true;
  s.place_is_city = true;
  s.city_text = "Lviv";
  s.found_name = "Lviv, Lviv Oblast, Ukraine";
  s.edit_text = "Lviv";
  s.outside.text = "Lviv, Lviv Oblast, Ukraine now: light snow, \u22123\u00a0\u00b0C, wind from the north";
  s.outside.credits = {"Weather data: MET Norway, CC BY 4.0", "City search: OpenStreetMap contributors"};
  s.trees.trees.assign(4, TreeSpec{});
  s.trees.order = {0, 1, 2, 3};
  return s;
}

// The diff alone: the controls already show the view.
void BM_RefreshDiffNoChange(benchmark::State& state) {
  const SettingsView view = settings_view(busy_state());
  const std::vector<ControlState> current = view.controls;
  std::vector<ControlOp> ops;
  ops.reserve(64);
  for (auto _ : state) {
    ops.clear();
    diff_controls(current, view.controls, ops);
    benchmark::DoNotOptimize(ops.data());
  }
  if (!ops.empty()) state.SkipWithError("a refresh with no change sent something");
}
BENCHMARK(BM_RefreshDiffNoChange);

// The view and the diff together: the whole pure part of a refresh.
void BM_RefreshViewAndDiff(benchmark::State& state) {
  const RefreshState s = busy_state();
  const std::vector<ControlState> current = settings_view(s).controls;
  std::vector<ControlOp> ops;
  ops.reserve(64);
  for (auto _ : state) {
    const SettingsView view = settings_view(s);
    ops.clear();
    diff_controls(current, view.controls, ops);
    benchmark::DoNotOptimize(ops.data());
  }
}
BENCHMARK(BM_RefreshViewAndDiff);

}  // namespace
}  // namespace korvel

BENCHMARK_MAIN();
