// Driving a window of this thread in a Windows test as the main loop drives it: the waiting
// messages handed on, and a control's text read back.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>

namespace korvel::test {

// Hands every waiting message of this thread on: to `filter` first when one is given (a
// window's own keyboard handling, true when it took the message), then translated and
// dispatched, as the main loop does.
void pump_messages(bool (*filter)(MSG&) = nullptr);

// pump_messages until the time has passed, resting 5 ms between rounds, for answers that the
// system posts late (a layered window's hit test, a click sent through the input queue).
void pump_messages_for(std::chrono::milliseconds time);

// The window's text (a title, a control's label) as UTF-8.
std::string window_text(HWND w);

}  // namespace korvel::test
