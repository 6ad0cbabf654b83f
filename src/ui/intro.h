// The welcome intro's timed rules, as pure functions of the seconds since it began and of the
// key states: how far the screens are dimmed, how far the wizard has faded in, when it is over,
// and which newly pressed key or mouse button skips it. intro_win.cpp applies them.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvel {

// The built-in sound's exact size: a 44-byte RIFF header and 5.5 s of 16-bit stereo at 44100 Hz.
constexpr std::size_t INTRO_WAV_BYTES = 970244;

constexpr std::chrono::milliseconds INTRO_TICK{15};

// Which virtual keys and mouse buttons (codes 1 to 255) are down; index 0 is unused.
using KeyStates = std::array<bool, 256>;

// (3 - 2v) v², for v in 0..1.
double smoothstep(double v);

// Seconds between two clock readings; 0 when the clock went backwards.
double intro_seconds(std::chrono::steady_clock::time_point started, std::chrono::steady_clock::time_point now);

// The alphas at t seconds with motion: the dimming windows' (0..89) and the wizard's (0..255).
struct IntroLevels {
  std::uint8_t dim = 0;
  std::uint8_t fade = 0;
};
IntroLevels intro_levels(double t);

// The intro ends at 6.9 s with motion, at 6.0 s with reduced motion.
bool intro_over(double t, bool reduce_motion);

// Shift, Control, Alt and the Windows keys, also their left and right variants: held for
// shortcuts, never a wish to skip.
bool skip_ignored(int code);

// The lowest code that is not ignored and was pressed: down now and not down before, or seen
// pressed since (a tap that went down and up again between two looks); none otherwise. A key
// held since before the intro began does not count until it is pressed again.
std::optional<int> first_skip(const KeyStates& before, const KeyStates& now, const KeyStates& pressed = {});

// What one tick does: end the intro (a skip or the time), or give new alphas.
struct IntroTick {
  std::optional<int> skip_key;     // the key or button that skipped it
  bool done = false;               // the time is up
  std::optional<std::uint8_t> dim;     // a new alpha for every dimming window
  std::optional<std::uint8_t> wizard;  // a new alpha for the registered wizard
};

// The state a tick reads and updates, apart from the windows.
struct IntroClock {
  std::chrono::steady_clock::time_point started;
  KeyStates keys_down{};           // at the previous tick (at the start: when the intro began)
  // Pressed since the previous tick, as the key and button messages told it; a tick takes
  // them, so a tap too short for a tick to find down still skips.
  KeyStates pressed{};
  bool reduce_motion = false;
  bool has_wizard = false;         // a wizard is registered for the fade
  std::uint8_t dim_alpha = 0;      // the alphas last applied
  std::uint8_t wizard_alpha = 0;
};

// One tick at `now` with the keys as they are now and those pressed since the previous tick.
// Updates the key state and the applied alphas; the caller applies what it returns.
IntroTick intro_step(IntroClock& clock, const KeyStates& now_keys, std::chrono::steady_clock::time_point now);

// "intro: start reduce_motion=false sound=true dims=1"
std::string intro_start_line(bool reduce_motion, bool sound, std::size_t dims);
// "intro: key or button 0x1b"
std::string intro_key_line(int code);

}  // namespace korvel
