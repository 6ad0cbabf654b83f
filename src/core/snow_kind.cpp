#include "core/snow_kind.h"

#include <array>

namespace korvel {

namespace {

// In snow kind index order, so the index picks its name.
constexpr std::array<std::string_view, 5> NAMES = {"dry_powder", "fresh", "settled", "wet_sticky", "icy"};

}  // namespace

std::string_view snow_kind_name(std::uint8_t index) { return NAMES[index > 4 ? 4 : index]; }

std::string_view snow_kind_name(SnowKind kind) { return snow_kind_name(static_cast<std::uint8_t>(kind)); }

}  // namespace korvel
