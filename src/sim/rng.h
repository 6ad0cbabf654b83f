// The one random generator of the simulation: a 64-bit xorshift whose state lives in the World.
// Every draw of every phase advances this one state, so two worlds seeded alike and stepped with
// the same inputs stay identical.
#pragma once

#include <cstdint>

namespace korvel {

// The seed used when the system clock reads earlier than the Unix epoch.
constexpr std::uint64_t FALLBACK_SEED = 0x9E3779B97F4A7C15ull;

// Advances the state (shifts 13, 7, 17) and returns the new state. A non-zero state never
// becomes 0.
inline std::uint64_t next_u64(std::uint64_t& state) {
  std::uint64_t x = state;
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  state = x;
  return x;
}

// Advances the state and returns its top 24 bits as a fraction in [0, 1), in steps of 2^-24.
inline float uniform(std::uint64_t& state) {
  return static_cast<float>(next_u64(state) >> 40) * (1.0f / 16777216.0f);
}

// A draw spread evenly over [-1, 1): 2u - 1.
inline float signed_unit(std::uint64_t& state) { return 2 * uniform(state) - 1; }

// The start-up seed from the system clock's nanoseconds since the Unix epoch: that count plus 1
// (the clock counts in 100 ns, so the seed is odd), or FALLBACK_SEED before the epoch.
inline std::uint64_t seed_from_unix_nanos(std::int64_t unix_nanos) {
  if (unix_nanos < 0) return FALLBACK_SEED;
  return static_cast<std::uint64_t>(unix_nanos) + 1;
}

}  // namespace korvel
