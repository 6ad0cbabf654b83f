// Playing the user in Windows tests: keys pressed through the system's input queue, and a
// bounded wait for what the program under test does in answer.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <thread>

namespace korvel::test {

// Presses and releases a key; it goes to the foreground window's thread.
void send_key(WORD vk);

// Presses (down) or releases a key on its own, as a held modifier is.
void send_key_state(WORD vk, bool down);

// A mouse event (a move, a button down or up) at a point of the primary screen. The event
// carries its own position, so a button comes down or up where the test means even while an
// earlier move of the cursor is still on its way to the program.
void send_mouse_at(DWORD flags, POINT at);

// Presses the key while the modifiers are held (Ctrl+Shift+Tab), in one input batch.
void send_chord(std::initializer_list<WORD> modifiers, WORD vk);

// A plain shown window of the test's own process, as another program's; the caller destroys it.
HWND open_other_window();

// Switches to a window of the test's own and back to `window` (of any process), as a user
// switches to another program and back; each switch waits, within the bound, until the system
// says it was made (and, away, until the window's own thread took it: Wine drops a deactivation
// that the foreground's return overtakes). The failure says which switch did not come.
::testing::AssertionResult switch_away_and_back(HWND window, std::chrono::milliseconds bound = std::chrono::seconds(60));

// Polls until done() holds; false when the bound passed first. The bound, as wait_for's in
// desktop_win.h, fails only what never comes.
template <class F>
bool wait_until(F&& done, std::chrono::milliseconds bound = std::chrono::seconds(60)) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace korvel::test
