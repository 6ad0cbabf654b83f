/*
 * Plays keyboard, mouse and window-switch input into the system through SendInput and
 * SetForegroundWindow. The send functions only queue events and return, so a test has to wait for
 * the effect itself. switch_away_and_back does its own waiting: it opens a second window, brings
 * it forward, then returns to the first, pumping this thread's messages while it polls.
 */
#include "support/input_win.h"

#include <iterator>
#include <vector>

#include "support/desktop_win.h"
#include "support/messages_win.h"

namespace korvel::test {

void send_key(WORD vk) {
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}

void send_key_state(WORD vk, bool down) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  SendInput(1, &in, sizeof(INPUT));
}

void send_mouse_at(DWORD flags, POINT at) {
  // Absolute input counts 0..65535 across the primary screen; rounded up so that it maps back
  // to the same pixel.
  const int w = GetSystemMetrics(SM_CXSCREEN);
  const int h = GetSystemMetrics(SM_CYSCREEN);
  INPUT in{};
  in.type = INPUT_MOUSE;
  // With a width of 1920, x = 100 gives (6553600 + 1919) / 1920 = 3414, and 3414 * 1920 / 65536 is
  // 100 again; rounded down, 3413 would map back to 99.
  in.mi.dx = (at.x * 65536 + w - 1) / w;
  in.mi.dy = (at.y * 65536 + h - 1) / h;
  in.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &in, sizeof in);
}

void send_chord(std::initializer_list<WORD> modifiers, WORD vk) {
  std::vector<INPUT> in;
  const auto key = [&](WORD k, bool up) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = k;
    i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    in.push_back(i);
  };
  for (const WORD m : modifiers) key(m, false);
  key(vk, false);
  key(vk, true);
  // Modifiers come up in the reverse of the order they went down: Ctrl down, Shift down, Tab down,
  // Tab up, Shift up, Ctrl up. None stays held after the batch.
  for (auto m = std::rbegin(modifiers); m != std::rend(modifiers); ++m) key(*m, true);
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

HWND open_other_window() {
  // The class is registered on the first call only, since a second registration of the same name
  // in the process fails.
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KorvelTestOther";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  return CreateWindowExW(0, L"KorvelTestOther", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 700, 400, 240,
                         120, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

::testing::AssertionResult switch_away_and_back(HWND window, std::chrono::milliseconds bound) {
  const HWND other = open_other_window();
  if (other == nullptr) return ::testing::AssertionFailure() << "no window to switch to: " << GetLastError();
  SetForegroundWindow(other);
  // Until the window's own thread took the switch: a switch back before it did would never
  // reach the window as one.
  const auto active_there = [&] {
    const std::optional<GUITHREADINFO> info = gui_thread_info(window);
    // Without thread info the window counts as still active, so the wait goes on instead of taking
    // a failed query for a switch.
    return info ? info->hwndActive : window;
  };
  ::testing::AssertionResult away = wait_for("the test's window in front, the window no longer active", [&] {
    // The other window belongs to this thread, so its activation messages are handled only if they
    // are pumped here.
    pump_messages();
    return GetForegroundWindow() == other && active_there() != window;
  }, bound);
  ::testing::AssertionResult back = ::testing::AssertionSuccess();
  if (away) {
    SetForegroundWindow(window);
    back = wait_for("the window in front again", [&] {
      pump_messages();
      return GetForegroundWindow() == window;
    }, bound);
  }
  // Reached on failure too, so no outcome leaves the extra window behind for the next test.
  DestroyWindow(other);
  pump_messages();
  return !away ? away : back;
}

}  // namespace korvel::test
