#include <windows.h>

#include "core/window_queries_win.h"
#include "shell/monitors.h"

namespace korvel {
namespace {

BOOL CALLBACK monitor_enum_proc(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  auto* entries = reinterpret_cast<std::vector<MonitorEntry>*>(data);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(monitor, &info)) {
    entries->push_back(MonitorEntry{(info.dwFlags & MONITORINFOF_PRIMARY) != 0,
                                    Monitor{to_rect(info.rcMonitor), to_rect(info.rcWork)}});
  }
  // Always go on, so one unreadable monitor does not hide the ones after it.
  return TRUE;
}

}  // namespace

std::vector<Monitor> list_monitors() {
  std::vector<MonitorEntry> entries;
  EnumDisplayMonitors(nullptr, nullptr, monitor_enum_proc, reinterpret_cast<LPARAM>(&entries));
  return order_monitors(std::move(entries));
}

}  // namespace korvel
