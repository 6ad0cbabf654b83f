#include "shell/sharing_watch_win.h"

#include <chrono>

#include "core/log.h"
#include "core/window_queries_win.h"
#include "ui/shell_state.h"
#include "ui/snow_state.h"
#include "shell/sharing_watch.h"

namespace korvel {
namespace {

constexpr std::chrono::milliseconds CHECK_EVERY{1000};

}  // namespace

BOOL CALLBACK sharing_enum_proc(HWND window, LPARAM found) {
  if (!IsWindowVisible(window)) return TRUE;
  // The program's own windows show no sign, and reading one's title sends it a message that only
  // its thread answers: the user-interface thread, which at shutdown serves none while it waits
  // for this one to stop. Another program's title is read without a message.
  if (owned_by_this_process(window)) return TRUE;
  wchar_t title[SHARING_TITLE_UNITS] = {};
  const int n = GetWindowTextW(window, title, static_cast<int>(SHARING_TITLE_UNITS));
  const std::u16string_view raw(reinterpret_cast<const char16_t*>(title), n > 0 ? static_cast<std::size_t>(n) : 0);
  if (!is_sharing_title(sharing_title(raw))) return TRUE;
  *reinterpret_cast<bool*>(found) = true;
  return FALSE;
}

void sharing_watch(const StopToken& stop, bool checks_off) {
  SharingWatch watch;
  do {
    bool found = false;
    if (!checks_off && SHY_MODE.load() == ShyMode::WhileSharing) {
      EnumWindows(sharing_enum_proc, reinterpret_cast<LPARAM>(&found));
    }
    for (const std::string& line : finish_sharing_check(watch, SCREEN_SHARING, found, Clock::now())) log_line(line);
  } while (!stop.wait_for(CHECK_EVERY));
}

}  // namespace korvel
