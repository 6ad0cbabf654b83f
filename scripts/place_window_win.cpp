// Moves the ordinary windows of `scripts/run` to where a user would have them: each argument
// group "title x y width height" names a top-level window by its exact title. Waits up to 30 s
// for each window to exist; exits 1 when one never appears.
//
//   place_window.exe "Untitled - Notepad" 120 300 700 450 ...
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
  int status = 0;
  for (int i = 1; i + 4 < argc; i += 5) {
    const wchar_t* title = argv[i];
    HWND window = nullptr;
    for (int tries = 0; tries < 300 && window == nullptr; ++tries) {
      window = FindWindowW(nullptr, title);
      if (window == nullptr) Sleep(100);
    }
    if (window == nullptr) {
      std::fwprintf(stderr, L"place_window: no window titled \"%ls\" after 30 s\n", title);
      status = 1;
      continue;
    }
    const int x = std::wcstol(argv[i + 1], nullptr, 10), y = std::wcstol(argv[i + 2], nullptr, 10);
    const int w = std::wcstol(argv[i + 3], nullptr, 10), h = std::wcstol(argv[i + 4], nullptr, 10);
    SetWindowPos(window, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return status;
}
