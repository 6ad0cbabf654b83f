/*
 * Works out each tick of the intro from clock readings and key states without touching a window.
 * intro_step looks for a skip first, then for the end, then for new alphas from intro_levels, and
 * stores in IntroClock what the next tick compares against.
 */
#include "ui/intro.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace korvel {
namespace {

// The screens dim to 35 % over the first 0.6 s and lift between 6.0 s and 6.8 s; the wizard
// fades in between 3 s and 4 s.
constexpr double DIM_IN_SECONDS = 0.6;
constexpr double DIM_OUT_AT = 6.0;
constexpr double DIM_OUT_SECONDS = 0.8;
constexpr double DIM_LEVEL = 0.35;
constexpr double FADE_AT = 3.0;
// Later than the 6.8 s at which the dimming reaches 0, so a tick can still apply that last alpha
// before the end.
constexpr double END_AT = 6.9;
constexpr double END_REDUCED_AT = 6.0;

// Nearest integer, halves away from zero, into 0..255.
std::uint8_t alpha_of(double v) {
  return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0));
}

}  // namespace

double smoothstep(double v) { return (3.0 - 2.0 * v) * v * v; }

double intro_seconds(std::chrono::steady_clock::time_point started, std::chrono::steady_clock::time_point now) {
  if (now <= started) return 0.0;
  return std::chrono::duration<double>(now - started).count();
}

IntroLevels intro_levels(double t) {
  // At 0.3 s the ratio is 0.5 and smoothstep gives 0.5, so dim is 44.625 rounded to 45; the
  // plateau is 89. The rising branch needs no lower clamp because intro_seconds never returns a
  // negative time.
  const double level = t < DIM_OUT_AT ? smoothstep(std::min(1.0, t / DIM_IN_SECONDS))
                                      : 1.0 - smoothstep(std::clamp((t - DIM_OUT_AT) / DIM_OUT_SECONDS, 0.0, 1.0));
  return {alpha_of(level * DIM_LEVEL * 255.0), alpha_of(smoothstep(std::clamp(t - FADE_AT, 0.0, 1.0)) * 255.0)};
}

bool intro_over(double t, bool reduce_motion) { return t >= (reduce_motion ? END_REDUCED_AT : END_AT); }

bool skip_ignored(int code) {
  return code == 16 || code == 17 || code == 18 || code == 91 || code == 92 || (code >= 160 && code <= 165);
}

std::optional<int> first_skip(const KeyStates& before, const KeyStates& now, const KeyStates& pressed) {
  for (int code = 1; code < 256; ++code) {
    if ((pressed[code] || (now[code] && !before[code])) && !skip_ignored(code)) return code;
  }
  return std::nullopt;
}

IntroTick intro_step(IntroClock& clock, const KeyStates& now_keys, std::chrono::steady_clock::time_point now) {
  IntroTick tick;
  tick.skip_key = first_skip(clock.keys_down, now_keys, clock.pressed);
  clock.pressed = {};
  if (tick.skip_key) return tick;
  clock.keys_down = now_keys;
  const double t = intro_seconds(clock.started, now);
  if (intro_over(t, clock.reduce_motion)) {
    tick.done = true;
    return tick;
  }
  if (clock.reduce_motion) return tick;
  const IntroLevels levels = intro_levels(t);
  // Only a changed alpha is returned, so the plateau between 0.6 s and 6.0 s asks for no dimming
  // calls.
  if (levels.dim != clock.dim_alpha) tick.dim = levels.dim;
  if (clock.has_wizard && levels.fade != clock.wizard_alpha) tick.wizard = levels.fade;
  clock.dim_alpha = levels.dim;
  // Kept at 0 without a wizard, so one that registers at 3.5 s differs from the level 128 and gets
  // its alpha at the next tick.
  clock.wizard_alpha = clock.has_wizard ? levels.fade : 0;
  return tick;
}

std::string intro_start_line(bool reduce_motion, bool sound, std::size_t dims) {
  return fmt::format("intro: start reduce_motion={} sound={} dims={}", reduce_motion, sound, dims);
}

std::string intro_key_line(int code) { return fmt::format("intro: key or button {:#04x}", code); }

}  // namespace korvel
