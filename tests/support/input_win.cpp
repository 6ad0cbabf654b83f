#include "support/input_win.h"

#include <iterator>
#include <vector>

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
  for (auto m = std::rbegin(modifiers); m != std::rend(modifiers); ++m) key(*m, true);
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

}  // namespace korvel::test
