// A 50 MB settings.txt on the disk, as a hostile or broken file may grow: read as start-up
// reads it (the whole file, then the tree configuration, which asks for some forty keys), one
// key set through the temporary file, and the trees stored. Each must stay linear in the
// file's size, a read well under a second. Two shapes of file: 2.5 million lines of other keys,
// and 50 million blank lines (the most lines a file of that size can hold).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "core/os.h"
#include "core/settings.h"
#include "tree/tree_config.h"

namespace korvel {
namespace {

constexpr std::size_t FILE_BYTES = 50'000'000;

std::string file_text(std::int64_t shape) {
  std::string text;
  text.reserve(FILE_BYTES + 64);
  if (shape == 0) {
    for (std::size_t i = 0; text.size() < FILE_BYTES; ++i) text += fmt::format("junk_key_{}=some value\n", i);
  } else {
    text.assign(FILE_BYTES, '\n');
  }
  text += "tree=1\ntree_h=0.4\nsnow=icy\n";
  return text;
}

// A data folder of this run in the temporary folder, with the file of the shape in it.
class BigSettings {
 public:
  explicit BigSettings(std::int64_t shape) {
    base_ = os::temp_dir() / fmt::format("korvel-bench-{}", os::system_time_filetime());
    std::filesystem::create_directories(base_);
    os::set_env_var("LOCALAPPDATA", base_.string());
    std::ofstream(settings_path(), std::ios::binary) << file_text(shape);
  }
  BigSettings(const BigSettings&) = delete;
  BigSettings& operator=(const BigSettings&) = delete;
  ~BigSettings() {
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }

 private:
  std::filesystem::path base_;
};

void BM_ReadStartUpSettings50MB(benchmark::State& state) {
  const BigSettings dir(state.range(0));
  for (auto _ : state) {
    const std::string text = settings_read();
    const TreeConfig trees = parse_tree_text(text);
    benchmark::DoNotOptimize(trees.trees.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FILE_BYTES));
}
BENCHMARK(BM_ReadStartUpSettings50MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SetOneKey50MB(benchmark::State& state) {
  const BigSettings dir(state.range(0));
  const std::string text = file_text(state.range(0));
  for (auto _ : state) {
    // Each write drops the blank lines: every one starts from the whole file.
    state.PauseTiming();
    std::ofstream(settings_path(), std::ios::binary | std::ios::trunc) << text;
    state.ResumeTiming();
    settings_set("snow", "fresh");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FILE_BYTES));
}
BENCHMARK(BM_SetOneKey50MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The text edit alone of storing the trees, which drops every tree key of the file first.
void BM_StoreTreesText50MB(benchmark::State& state) {
  const std::string text = file_text(state.range(0));
  const TreeConfig config = parse_tree_text(text);
  for (auto _ : state) {
    const std::string out = save_trees(text, config);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FILE_BYTES));
}
BENCHMARK(BM_StoreTreesText50MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvel

BENCHMARK_MAIN();
