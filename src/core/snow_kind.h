// The snow kinds by index, as the settings file, the menus and the weather name them; the
// physics each one stands for is the simulation's (sim/snowphys.h).
#pragma once

#include <cstdint>
#include <string_view>

namespace korvel {

// The snow kind index as saved and shown: 0 dry_powder, 1 fresh, 2 settled, 3 wet_sticky, 4 icy.
enum class SnowKind : std::uint8_t { DryPowder = 0, Fresh = 1, Settled = 2, WetSticky = 3, Icy = 4 };

// The name of a snow kind index; an index above 4 reads as "icy".
std::string_view snow_kind_name(std::uint8_t index);
std::string_view snow_kind_name(SnowKind kind);

}  // namespace korvel
