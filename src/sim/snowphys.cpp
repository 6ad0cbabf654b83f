#include "sim/snowphys.h"

#include <array>

namespace korvel {

namespace {

// In snow kind index order, so the index picks its row and its name (snow_kind_name).
constexpr std::array<SnowPhysics, 5> PRESETS = {{
    {120, 400, 10000, 0, 0.2f, 0.25f, 0.95f, 1.8f, 1, 0.6f, 1, 45, 33},  // dry_powder
    {250, 1000, 10000, 30, 0.3f, 0.25f, 0.7f, 1, 1, 1, 1, 55, 38},  // fresh
    {320, 2500, 10000, 60, 0.35f, 0.25f, 0.6f, 0.7f, 1, 1.3f, 1, 65, 40},  // settled
    {500, 6000, 10000, 400, 0.5f, 0.25f, 0.5f, 0.25f, 0.6f, 1.8f, 1, 75, 45},  // wet_sticky
    {450, 4000, 10000, 20, 0.15f, 0.3f, 0.55f, 0.5f, 1.3f, 1.5f, 1, 50, 30},  // icy
}};

}  // namespace

std::optional<SnowPhysics> snow_kind_preset(std::string_view name) {
  for (std::uint8_t i = 0; i < PRESETS.size(); ++i) {
    if (snow_kind_name(i) == name) return PRESETS[i];
  }
  return std::nullopt;
}

SnowPhysics fresh_snow() { return PRESETS[static_cast<std::size_t>(SnowKind::Fresh)]; }

}  // namespace korvel
