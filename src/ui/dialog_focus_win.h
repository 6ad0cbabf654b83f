// The keyboard focus of the program's windows that act as dialogs without being dialogs (the
// settings window, the wizard): the focused control is kept while the window is inactive and
// given back when it is activated again, and a control that the window hides or disables
// while it holds the focus hands it on to the next control that can take it, so that the
// keyboard always has somewhere to go.
#pragma once

#include <windows.h>

namespace korvel {

// The control exists, is shown and is enabled: it can hold the keyboard focus.
bool can_take_focus(HWND control);

// The control of the window that holds the keyboard focus of this thread; null when the focus
// is elsewhere or on the window itself.
HWND focused_control(HWND window);

// A control kept for the focus while it is still one of the window's; null otherwise.
HWND still_child(HWND window, HWND kept);

// WM_ACTIVATE as a dialog answers it. Deactivated: the focused control is kept in `kept`.
// Activated (not minimised): the focus goes back to the kept control, or, when it can no longer
// take it, to the next one that can (the first of the window when none was kept). True when
// the focus was given: the default processing would put it on the window itself.
bool dialog_activate(HWND window, WPARAM wparam, HWND& kept);

// After a change that may have hidden or disabled `before`, the control that held the focus:
// when it can no longer take the focus and no other control of the window took it, the focus
// goes to the next control in Tab order that can.
void hand_focus_on(HWND window, HWND before);

}  // namespace korvel
