// The fixed 64-bit hashes behind the drawing's and the tree layout's per-object randomness.
// They never touch the World's generator, so drawing a World twice gives the same commands and a
// tree's decorations stay where they are from frame to frame and from run to run.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/geometry.h"

namespace korvel {

// The golden-ratio constant that seeds and keys are multiplied by (wrapping).
constexpr std::uint64_t HASH_PHI = 0x9e3779b97f4a7c15ULL;

// The splitmix64 finaliser's two rounds, then the top 24 bits as a fraction in [0, 1).
constexpr float hash_fraction(std::uint64_t z) {
  z ^= z >> 31;
  z *= 0xbf58476d1ce4e5b9ULL;
  z ^= z >> 27;
  z *= 0x94d049bb133111ebULL;
  return static_cast<float>(z >> 40) * (1.0f / 16777216.0f);
}

// The scene's hash of a seed and a signed key.
constexpr float hash01(std::uint64_t seed, std::int64_t k) {
  return hash_fraction(seed ^ (static_cast<std::uint64_t>(k) * 0xc2b2ae3d27d4eb4fULL));
}

// A float key for hash01: floored, then saturated to 64 bits, NaN as 0.
inline std::int64_t hash_key(double k) { return to_int<std::int64_t>(std::floor(k)); }

// The tree layout's hash of a key and a salt.
constexpr float mix24(std::uint64_t key, std::uint64_t salt) { return hash_fraction(key ^ salt); }

}  // namespace korvel
