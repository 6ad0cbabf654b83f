// Reading the first hour of the forecast service's real 80 KB "complete" answer, as the weather
// thread does after every request, and the snow derived from it.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "weather/forecast.h"

namespace korvel {
namespace {

std::string recorded_answer() {
  std::ifstream in(KORVEL_TEST_DATA "/weather/forecast-complete-59-10.json", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void BM_ReadForecast(benchmark::State& state) {
  const std::string answer = recorded_answer();
  if (answer.empty()) state.SkipWithError("the recorded answer is missing");
  for (auto _ : state) {
    const ForecastResult r = parse_forecast(answer);
    benchmark::DoNotOptimize(r);
    if (const auto* hour = std::get_if<ForecastHour>(&r)) benchmark::DoNotOptimize(derive_snow(*hour));
  }
}
BENCHMARK(BM_ReadForecast)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvel

BENCHMARK_MAIN();
