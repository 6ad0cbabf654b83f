// Finding a test's own windows on the desktop and waiting for them with a bound. A desktop
// test looks windows up by the process that owns them, never by a class name alone: any
// process can create a "#32768" popup menu or a window of a class with our name.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace korvel::test {

// The top-level windows of the process, in Z order (topmost first); only those of the class
// when one is given.
std::vector<HWND> process_windows(DWORD pid, std::wstring_view class_name = {});

// The first visible top-level window of the process with the class (and the title, when one
// is given); null when there is none.
HWND process_window(DWORD pid, std::wstring_view class_name, std::wstring_view title = {});

// The process's popup menu while it is shown (the system class "#32768"); null otherwise.
HWND process_popup_menu(DWORD pid);

// The process that owns the window; 0 for none.
DWORD window_process(HWND window);

// The state of the thread that owns `window` (its focus, its active window), also of another
// process; nothing when it cannot be read.
std::optional<GUITHREADINFO> gui_thread_info(HWND window);

// The window that holds the keyboard focus in the thread that owns `window`, also of another
// process; null when that thread's focus is nowhere.
HWND thread_focus(HWND window);

// A control's text asked of the control itself (WM_GETTEXT), as UTF-8: another process's edit
// box keeps its typing where GetWindowTextW does not look.
std::string control_text(HWND control);

// One line per visible top-level window (class, title, process id, rectangle) and the
// foreground window, for the message of a wait that failed.
std::string describe_desktop();

// Keeps an HKCU value (LogPixels, the Run value...), or one of another root (the Windows build
// under HKLM), as it was when the scope began and puts it back, or removes it when it was
// absent, when the scope ends: the prefix is shared by every test of the exe.
class ScopedUserValue {
 public:
  ScopedUserValue(std::wstring subkey, std::wstring name, HKEY root = HKEY_CURRENT_USER);
  ~ScopedUserValue();
  ScopedUserValue(const ScopedUserValue&) = delete;
  ScopedUserValue& operator=(const ScopedUserValue&) = delete;

 private:
  HKEY root_;
  std::wstring subkey_;
  std::wstring name_;
  bool existed_ = false;
  DWORD type_ = REG_NONE;
  std::vector<BYTE> data_;
};

// What a wait for something that must happen allows by default: it ends as soon as the thing
// happened, so the bound costs only a failing test. A new Wine process takes a second or two to
// its first window here, several seconds on a slow machine busy on every core; the bound fails
// what never comes.
constexpr std::chrono::milliseconds WAIT_BOUND = std::chrono::seconds(60);

// Polls until done() holds. On failure the message says what was awaited, for how long, and
// what the desktop held at the end.
template <class F>
::testing::AssertionResult wait_for(std::string_view what, F&& done, std::chrono::milliseconds bound = WAIT_BOUND) {
  const auto start = std::chrono::steady_clock::now();
  while (!done()) {
    if (std::chrono::steady_clock::now() - start > bound) {
      return ::testing::AssertionFailure() << "waited " << bound.count() << " ms for " << what
                                           << "; the desktop held:\n"
                                           << describe_desktop();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ::testing::AssertionSuccess();
}

}  // namespace korvel::test
