#include "sim/snowphys.h"

#include <array>

namespace korvel {

namespace {

struct Preset {
  std::string_view name;
  SnowPhysics physics;
};

// In snow kind index order, so the index picks its row.
constexpr std::array<Preset, 5> PRESETS = {{
    {"dry_powder", {120, 400, 10000, 0, 0.2f, 0.25f, 0.95f, 1.8f, 1, 0.6f, 1, 45, 33}},
    {"fresh", {250, 1000, 10000, 30, 0.3f, 0.25f, 0.7f, 1, 1, 1, 1, 55, 38}},
    {"settled", {320, 2500, 10000, 60, 0.35f, 0.25f, 0.6f, 0.7f, 1, 1.3f, 1, 65, 40}},
    {"wet_sticky", {500, 6000, 10000, 400, 0.5f, 0.25f, 0.5f, 0.25f, 0.6f, 1.8f, 1, 75, 45}},
    {"icy", {450, 4000, 10000, 20, 0.15f, 0.3f, 0.55f, 0.5f, 1.3f, 1.5f, 1, 50, 30}},
}};

}  // namespace

std::optional<SnowPhysics> snow_kind_preset(std::string_view name) {
  for (const Preset& p : PRESETS) {
    if (p.name == name) return p.physics;
  }
  return std::nullopt;
}

std::string_view snow_kind_name(std::uint8_t index) {
  return PRESETS[index > 4 ? 4 : index].name;
}

SnowPhysics fresh_snow() { return PRESETS[1].physics; }

}  // namespace korvel
