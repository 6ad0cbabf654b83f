// The graphics-card walk of a heavy frame into sprite-batch instances, without Direct2D: what
// the walk itself costs the UI thread per frame.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "draw/draw.h"
#include "render/gpu.h"

namespace korvel {
namespace {

// Takes every call and counts the staged instances.
class CountingSink final : public GpuSink {
 public:
  std::size_t instances = 0;
  void begin_draw(float, float) override {}
  GpuError draw_sprites(const SpriteStaging& staged) override {
    instances += staged.dst.size();
    return std::nullopt;
  }
  void fill_polygon(std::span<const Vec2>, const GpuColor&) override {}
  bool erase_polygons(const DrawList&, std::span<const DrawCmd>) override { return true; }
  void draw_line(Vec2, Vec2, float, const GpuColor&) override {}
  void fill_ellipse(Vec2, float, float, const GpuColor&) override {}
  void fill_rect(const GpuRectF&, const GpuColor&) override {}
  GpuError end_draw() override { return std::nullopt; }
  GpuError present(std::uint32_t) override { return std::nullopt; }
};

// About a blizzard's worth: 12000 flakes, piles of 4 x 1920 one-pixel spans, and a tree's
// polygons and lines every 400 commands, which split the batches.
DrawList heavy_frame() {
  DrawList list = new_draw_list();
  std::vector<Span> spans(1920, Span{900, 1000, 0.8f});
  for (int ramp = 0; ramp < RAMPS; ++ramp) push_spans(list, static_cast<Ramp>(ramp), 0, spans);
  const std::array<Vec2, 4> quad{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
  for (int i = 0; i < 12000; ++i) {
    const float f = static_cast<float>(i);
    push_sprite(list, static_cast<SpriteKind>(i % SPRITE_KINDS), f * 0.15f, f * 0.08f, 1 + (i % 7), f, WHITE);
    if (i % 400 == 0) {
      push_polygon(list, quad, WHITE);
      push_line(list, 0, 0, 5, 5, 2, WHITE);
    }
  }
  return list;
}

void BM_WalkHeavyFrame(benchmark::State& state) {
  const DrawList list = heavy_frame();
  SpriteStaging staged = new_sprite_staging();
  CountingSink sink;
  bool erase_failure_logged = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(walk_draw_list(sink, staged, erase_failure_logged, list, 0, 0, false));
  }
  benchmark::DoNotOptimize(sink.instances);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * list.cmds.size()));
}
BENCHMARK(BM_WalkHeavyFrame);

}  // namespace
}  // namespace korvel

BENCHMARK_MAIN();
