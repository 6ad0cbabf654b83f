#include "ui/dialog_focus_win.h"

namespace korvel {
namespace {

// The control that takes the focus in place of `from`: `from` itself while it can, else the
// next in Tab order (the dialog manager's own walk, which wraps round and knows the radio
// groups' stops); the first of the window when there is no `from`.
HWND focus_target(HWND window, HWND from) {
  if (from != nullptr && can_take_focus(from)) return from;
  const HWND next = GetNextDlgTabItem(window, from, FALSE);
  return next != nullptr && next != from && can_take_focus(next) ? next : nullptr;
}

}  // namespace

bool can_take_focus(HWND control) {
  return control != nullptr && IsWindow(control) && IsWindowVisible(control) && IsWindowEnabled(control);
}

HWND focused_control(HWND window) {
  const HWND focus = GetFocus();
  return focus != nullptr && focus != window && IsChild(window, focus) ? focus : nullptr;
}

HWND still_child(HWND window, HWND kept) {
  return kept != nullptr && IsWindow(kept) && IsChild(window, kept) ? kept : nullptr;
}

bool dialog_activate(HWND window, WPARAM wparam, HWND& kept) {
  if (LOWORD(wparam) == WA_INACTIVE) {
    kept = focused_control(window);
    return false;
  }
  if (HIWORD(wparam) != 0) return false;  // minimised: nothing shows a focus
  const HWND target = focus_target(window, still_child(window, kept));
  kept = nullptr;  // the focus is back: nothing is kept till the next deactivation
  if (target == nullptr) return false;
  SetFocus(target);
  return true;
}

void hand_focus_on(HWND window, HWND before) {
  if (before == nullptr || can_take_focus(before)) return;
  if (const HWND now = focused_control(window); now != nullptr && can_take_focus(now)) return;
  if (still_child(window, before) == nullptr) return;
  if (const HWND target = focus_target(window, before)) SetFocus(target);
}

}  // namespace korvel
