/*
 * Finds windows through the process that owns them, reads their class, title, focus and text, and
 * saves and restores a registry value around a test. The lookups build on one another: a single
 * enumeration collects a process's handles, and the searches for one window or a popup menu pick
 * from that list. Text is read as UTF-16 and turned into UTF-8 where it leaves as std::string.
 * Handles are borrowed from the system, so a window may close between being found and being used.
 */
#include "support/desktop_win.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/text.h"

namespace korvel::test {
namespace {

std::wstring class_of(HWND w) {
  wchar_t buf[256];
  const int n = GetClassNameW(w, buf, 256);
  return std::wstring(buf, n > 0 ? n : 0);
}

std::wstring title_of(HWND w) {
  wchar_t buf[256];
  const int n = GetWindowTextW(w, buf, 256);
  return std::wstring(buf, n > 0 ? n : 0);
}

std::string utf8(const std::wstring& text) {
  // wchar_t is 16 bits wide on Windows, so the same units can be viewed as char16_t without a
  // copy.
  return narrow(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

}  // namespace

DWORD window_process(HWND window) {
  DWORD pid = 0;
  if (window != nullptr) GetWindowThreadProcessId(window, &pid);
  return pid;
}

std::optional<GUITHREADINFO> gui_thread_info(HWND window) {
  GUITHREADINFO info{};
  // GetGUIThreadInfo fails unless the size is filled in first.
  info.cbSize = sizeof(info);
  const DWORD thread = window != nullptr ? GetWindowThreadProcessId(window, nullptr) : 0;
  // Thread 0 must stop here: GetGUIThreadInfo would take it to mean the foreground thread and
  // report on some other window.
  if (thread == 0 || !GetGUIThreadInfo(thread, &info)) return std::nullopt;
  return info;
}

HWND thread_focus(HWND window) {
  const std::optional<GUITHREADINFO> info = gui_thread_info(window);
  return info ? info->hwndFocus : nullptr;
}

std::string control_text(HWND control) {
  // A bound far above a busy machine's answer: the control's thread may be inside a frame.
  constexpr UINT ANSWER_MS = 10000;
  wchar_t buf[1024] = {};
  DWORD_PTR n = 0;
  if (!SendMessageTimeoutW(control, WM_GETTEXT, std::size(buf), reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG,
                           ANSWER_MS, &n)) {
    return {};
  }
  // n counts the characters without the terminator; the clamp keeps the length to at most 1023 for
  // the 1024-element buffer.
  return utf8(std::wstring(buf, std::min<std::size_t>(n, std::size(buf) - 1)));
}

std::vector<HWND> process_windows(DWORD pid, std::wstring_view class_name) {
  struct Search {
    DWORD pid;
    std::wstring_view class_name;
    std::vector<HWND> found;
  } search{pid, class_name, {}};
  // EnumWindows returns only after its last callback, so passing the address of a local is sound.
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(p);
        if (window_process(w) == s.pid && (s.class_name.empty() || class_of(w) == s.class_name)) s.found.push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND process_window(DWORD pid, std::wstring_view class_name, std::wstring_view title) {
  // Two passes, so a hidden window earlier in Z order cannot win over a visible match.
  for (HWND w : process_windows(pid, class_name)) {
    if (IsWindowVisible(w) && (title.empty() || title_of(w) == title)) return w;
  }
  // Hidden message windows (the tray's) count too when no visible one matches.
  for (HWND w : process_windows(pid, class_name)) {
    if (title.empty() || title_of(w) == title) return w;
  }
  return nullptr;
}

HWND process_popup_menu(DWORD pid) {
  for (HWND w : process_windows(pid, L"#32768")) {
    if (IsWindowVisible(w)) return w;
  }
  return nullptr;
}

ScopedUserValue::ScopedUserValue(std::wstring subkey, std::wstring name, HKEY root)
    : root_(root), subkey_(std::move(subkey)), name_(std::move(name)) {
  DWORD size = 0;
  // This first call asks only for type and size. RRF_NOEXPAND keeps %VAR% references unexpanded,
  // so the value goes back as it was stored.
  if (RegGetValueW(root_, subkey_.c_str(), name_.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type_, nullptr, &size) !=
      ERROR_SUCCESS) {
    return;
  }
  data_.resize(size);
  existed_ = RegGetValueW(root_, subkey_.c_str(), name_.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type_,
                          data_.data(), &size) == ERROR_SUCCESS;
  // The size query may report more than the read delivers, so the buffer is cut to the bytes
  // actually written.
  data_.resize(size);
}

ScopedUserValue::~ScopedUserValue() {
  if (existed_) {
    RegSetKeyValueW(root_, subkey_.c_str(), name_.c_str(), type_, data_.data(), static_cast<DWORD>(data_.size()));
  } else {
    RegDeleteKeyValueW(root_, subkey_.c_str(), name_.c_str());
  }
}

std::string describe_desktop() {
  std::string out;
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        if (!IsWindowVisible(w)) return TRUE;
        RECT r{};
        GetWindowRect(w, &r);
        *reinterpret_cast<std::string*>(p) +=
            fmt::format("  \"{}\" \"{}\" pid {} at {},{} {}x{}\n", utf8(class_of(w)), utf8(title_of(w)),
                        window_process(w), r.left, r.top, r.right - r.left, r.bottom - r.top);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&out));
  const HWND fg = GetForegroundWindow();
  out += fmt::format("  foreground: \"{}\" pid {} (this test is pid {})\n", fg ? utf8(class_of(fg)) : std::string("none"),
                     window_process(fg), GetCurrentProcessId());
  return out;
}

}  // namespace korvel::test
