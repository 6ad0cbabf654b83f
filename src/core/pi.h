// The one float pi of the layers that draw and lay out.
#pragma once

#include <numbers>

namespace korvel {

inline constexpr float PI = std::numbers::pi_v<float>;

}  // namespace korvel
