// Shows one top-level window with the title given as the first argument, visible unless the
// second argument is "hidden", until it is ended or 120 s have passed: another program's
// window for the tests that watch the desktop's titles.
#include <windows.h>

#include <cstring>

namespace {

constexpr UINT LIFETIME_MS = 120000;
constexpr UINT_PTR END_TIMER = 1;

LRESULT CALLBACK window_proc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER || msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, msg, wp, lp);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const bool hidden = argc > 2 && std::strcmp(argv[2], "hidden") == 0;
  WNDCLASSA wc{};
  wc.lpfnWndProc = window_proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "KorvelTestTitledWindow";
  if (RegisterClassA(&wc) == 0) return 3;
  const HWND window = CreateWindowExA(0, wc.lpszClassName, argv[1], WS_OVERLAPPEDWINDOW, 40, 40, 320, 200, nullptr,
                                      nullptr, wc.hInstance, nullptr);
  if (window == nullptr) return 4;
  if (!hidden) ShowWindow(window, SW_SHOWNOACTIVATE);
  SetTimer(window, END_TIMER, LIFETIME_MS, nullptr);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}
