// The welcome intro on the UI thread: a black layered window over every monitor whose alpha
// dims the screens, the built-in sound, one 15 ms thread timer that applies the timed rules of
// intro.h, and the wizard's fade-in when the wizard registers itself.
#pragma once

#include <windows.h>

#include <chrono>
#include <span>
#include <string_view>
#include <vector>

namespace korvel {

// The resource id of the sound in korvel.exe (type RCDATA).
constexpr int INTRO_WAV_RESOURCE = 2;

// The system calls the intro makes that a test must steer: the timer, the sound, the key
// states and the clock.
class IntroSystem {
 public:
  virtual UINT_PTR set_timer(UINT ms, TIMERPROC proc) = 0;  // 0 when no timer could be made
  virtual bool play_sound(const void* wav) = 0;              // plays from memory, asynchronously
  virtual bool key_down(int code) = 0;                       // down now (GetAsyncKeyState's high bit)
  virtual std::chrono::steady_clock::time_point now() = 0;

 protected:
  ~IntroSystem() = default;
};

// The system's calls; they live as long as the process.
IntroSystem& real_intro_system();

// Starts the intro with the given overlay windows (the snow's, raised above the wizard) and
// returns whether it runs with reduced motion; then the caller opens the wizard with fade when
// it does not. When no timer can be made the intro ends at once with "done" and this returns
// true, so that no wizard waits invisible for a fade that would never come.
bool play_intro(bool play_sound, std::span<const HWND> overlays);
// The running intro keeps `system` until it ends.
bool play_intro(bool play_sound, std::span<const HWND> overlays, IntroSystem& system);

// The main loop shows a running intro every message it takes before anything else: a key or
// mouse button pressed in one of the program's windows counts at the next tick, also when it
// was let go again before that tick could find it down.
void intro_note_input(const MSG& msg);

// Ends a running intro and logs "intro: {reason}"; nothing when no intro runs.
void end_intro(std::string_view reason);

// The timer procedure; the tests call it in place of the timer.
void CALLBACK intro_tick(HWND, UINT, UINT_PTR, DWORD);

// What the wizard asks of a running intro: whether one runs, with reduced motion or not, the
// overlay windows to raise above it, and its registration for the fade (ignored when no intro
// runs).
bool intro_running();
bool intro_reduce_motion();
std::vector<HWND> intro_overlays();
void intro_register_wizard(HWND wizard);

// Takes a wizard that was opened with fade: the running intro registers it and, with motion,
// raises its overlay windows above it. With no intro running (it ended before the wizard
// came) the wizard is made opaque and ordinary at once, so it never stays invisible.
void intro_take_wizard(HWND wizard);

// The windows the frame step leaves out of its desktop scan: the dimming windows, and the
// wizard while it is still fully transparent under an intro with motion.
std::vector<HWND> intro_scan_exclusions();

// The windows the snow stays above while the intro runs: the dimming windows, and with motion
// the wizard it fades in.
std::vector<HWND> intro_windows_under_snow();

}  // namespace korvel
