// The one float pi of the program.
#pragma once

#include <numbers>

namespace korvel {

inline constexpr float PI = std::numbers::pi_v<float>;

}  // namespace korvel
