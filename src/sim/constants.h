// Numbers that the whole simulation shares.
#pragma once

#include <numbers>

namespace korvel {

constexpr float PI = std::numbers::pi_v<float>;
constexpr float TWO_PI = 2 * PI;

}  // namespace korvel
