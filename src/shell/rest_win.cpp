#include "shell/rest_win.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <utility>

#include "core/handles_win.h"
#include "core/window_queries_win.h"
#include "tree/tree_config.h"
#include "shell/desktop_scan_win.h"
#include "shell/mouse_hook.h"

namespace korvel {
namespace {

// Where the system does not report other processes' window events (Wine does not), a resting
// frame looks at the desktop itself once a second: the scan alone, compared with the one the
// last running frame had.
constexpr auto REST_SCAN_EVERY = std::chrono::seconds(1);

// Set by the window events of other processes' top-level windows (shown, hidden, moved, raised,
// minimised, cloaked, destroyed, the foreground changed), taken by the next running frame's
// scan. It starts set: the first frame scans.
std::atomic<bool> DESKTOP_CHANGED{true};

void CALLBACK on_desktop_event(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
  if (event != EVENT_SYSTEM_FOREGROUND && (object != OBJID_WINDOW || child != CHILDID_SELF)) return;
  // A control moving inside its window changes nothing the scan reads.
  if (hwnd != nullptr && GetAncestor(hwnd, GA_ROOT) != hwnd) return;
  DESKTOP_CHANGED.store(true);
}

bool pending_trees_waiting() {
  std::lock_guard<std::mutex> lock(PENDING_TREES.lock);
  return PENDING_TREES.value.has_value();
}

// Requests a running frame takes that no mark shows.
bool requests_waiting(const UiFlags& flags) {
  return flags.clear_requested || HOOK_CLICKS.room() < HOOK_CLICKS_MAX || HOOK_GRABS.room() < HOOK_GRABS_MAX ||
         pending_trees_waiting();
}

bool desktop_as_it_was(Overlay& o, Clock::time_point now) {
  if (now - o.rest_scanned_at < REST_SCAN_EVERY) return true;
  o.rest_scanned_at = now;
  return scan_desktop(o) == o.rest_windows;
}

}  // namespace

// The events a scan would notice, out of context (on this thread, while it takes its messages)
// and not for this process's own windows.
void watch_desktop(Overlay& o) {
  if (!o.desktop_hooks.empty()) return;
  constexpr DWORD FLAGS = WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS;
  const std::pair<DWORD, DWORD> ranges[] = {{EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND},
                                            {EVENT_SYSTEM_MINIMIZESTART, EVENT_SYSTEM_MINIMIZEEND},
                                            {EVENT_OBJECT_DESTROY, EVENT_OBJECT_REORDER},
                                            {EVENT_OBJECT_LOCATIONCHANGE, EVENT_OBJECT_LOCATIONCHANGE},
                                            {EVENT_OBJECT_CLOAKED, EVENT_OBJECT_UNCLOAKED}};
  o.desktop_watched = true;
  for (const auto& [first, last] : ranges) {
    UniqueWinEventHook hook(SetWinEventHook(first, last, nullptr, on_desktop_event, 0, 0, FLAGS));
    if (hook == nullptr) o.desktop_watched = false;
    o.desktop_hooks.push_back(std::move(hook));  // a failed one too: the hooks are asked for once
  }
}

void unwatch_desktop(Overlay& o) {
  o.desktop_hooks.clear();
  o.desktop_watched = false;
}

void forget_desktop_events() { DESKTOP_CHANGED.store(false); }

std::uint32_t last_input_tick() {
  LASTINPUTINFO info{};
  info.cbSize = sizeof(info);
  return GetLastInputInfo(&info) ? info.dwTime : 0;
}

RestMarks rest_marks(const Overlay& o, const UiFlags& flags, std::optional<WeatherSnow> ws, std::uint32_t last_input,
                     std::optional<POINT> cursor) {
  RestMarks m;
  m.last_input = last_input;
  m.cursor_valid = cursor.has_value();
  if (cursor) {
    m.cursor_x = cursor->x;
    m.cursor_y = cursor->y;
  }
  m.snowing = flags.snowing;
  m.intensity = flags.intensity;
  m.snow_kind = flags.snow_kind;
  m.weather = std::move(ws);
  m.paused_rects = o.paused_rects;
  m.monitors = o.monitors;
  return m;
}

bool frame_may_rest(Overlay& o, const UiFlags& flags, Clock::time_point now) {
  return o.rest.ready && !o.overlay_hidden && o.desktop_watched &&
         rest_frame_due(o.rest, rest_marks(o, flags, weather_snapshot(*o.weather), last_input_tick(), cursor_position()),
                        DESKTOP_CHANGED.load(), requests_waiting(flags)) &&
         desktop_as_it_was(o, now);
}

void note_frame_for_rest(Overlay& o, const RestFacts& facts, RestMarks marks, std::vector<DesktopWindow> scan,
                         Clock::time_point frame_start) {
  note_running_frame(o.rest, facts, std::move(marks));
  o.rest_windows = std::move(scan);
  o.rest_scanned_at = frame_start;
}

bool overlays_current(const Overlay& o) {
  return std::all_of(o.renderer.cpu.begin(), o.renderer.cpu.end(),
                     [](const CpuOverlay& c) { return c.paused || (c.shown && !c.pending); });
}

}  // namespace korvel
