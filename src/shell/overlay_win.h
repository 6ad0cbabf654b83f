// Overlay: the whole state of the user-interface thread between start-up and shutdown, boxed
// into the FrameDriver; the frame step (frame_win.h) runs on it, and the Windows half of each of
// its decisions (pause_win.h, rest_win.h, ...) reads and keeps its part here.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/handles_win.h"
#include "core/workers.h"
#include "render/renderer_win.h"
#include "render/tile_pool.h"
#include "sim/sim.h"
#include "ui/update_step.h"
#include "update/update_hub.h"
#include "weather/weather_state.h"
#include "shell/frame_driver.h"
#include "shell/frame_stats.h"
#include "shell/pause.h"
#include "shell/rest.h"
#include "shell/sharing_pause.h"
#include "shell/window_drag.h"

namespace korvel {

struct Overlay {
  Clock::time_point deadline;             // Timer frames do nothing before it, Loop frames sleep until it
  Clock::time_point env_checked_at;       // the last environment check
  Clock::time_point verdicts_cleared_at;  // the last emptying of window_verdicts
  Clock::time_point screen_checked_at;    // the last full-screen and maximised check
  Clock::time_point last_frame_at;        // the previous frame, for the simulation's frame time
  std::wstring overlay_class;             // KorvelOverlay, for making overlay windows again
  HINSTANCE instance = nullptr;
  NOTIFYICONDATAW tray_icon{};            // the notification-area icon as it was added
  UniqueWindow tray_window;               // the hidden tray window, destroyed by the last frame
  Workers* workers = nullptr;             // run_app's: the shutdown removes the tray icon on one of them
  WeatherHub* weather = nullptr;          // run_app's: the snow Auto follows, and where snowing is told
  UpdateHub* update = nullptr;            // run_app's: the update step's notices and install request
  Rect virtual_rect;                      // bounding box of all monitor rectangles
  std::vector<Monitor> monitors;          // primary first, then by left, then by top edge
  Renderer renderer;                      // the GPU renderer or the CPU overlays
  std::unique_ptr<TilePool> tile_pool;    // draws the CPU overlays' tiles beside the frame; made at the first CPU frame
  World world;                            // the simulation
  std::optional<SnowPhysics> snow_override;   // the --snow kind's physics, used for every kind
  std::map<std::uint64_t, bool> window_verdicts;  // the desktop scan's cache of window verdicts
  DragState drag;                         // the previous scan's rectangles and the drag region
  std::optional<std::string> pause_reason;  // "screen locked", "display asleep", "screen saver"
  std::vector<ScreenPause> screen_pauses; // monitors a full-screen or maximised window takes
  std::vector<Rect> paused_rects;         // their rectangles, in the same order
  ShyState shy;                           // the screen-sharing timers
  RestWatch rest;                         // whether frames may rest, and while what holds
  std::vector<UniqueWinEventHook> desktop_hooks;  // the window events that end a rest; empty until the first frame
  bool desktop_watched = false;           // every one of them was set: without them frames never rest
  std::vector<DesktopWindow> rest_windows;  // the last running frame's scan, which a resting frame's scan must match
  Clock::time_point rest_scanned_at;      // that scan, or a resting frame's since
  std::optional<WinUpdateState> update_state;  // the update step's timing, from the first Loop frame
  std::string shy_reason = "sharing screen";  // what the last sharing pause was logged with
  StatsKeeping stats;                     // the frame statistics of the current 60 s and since start
  std::optional<float> intensity_override;  // --intensity
  float scale = 1;                        // system DPI / 96, not clamped
  double idle_seconds = 0;                // since the user's last input
  std::optional<SnowKind> applied_kind;   // the snow kind last applied to the World; none before the first
  bool power_saving = false;              // on battery power or with battery saver on
  bool gpu_erase_failure_logged = false;  // a GPU erase failed and was logged: once a run, whichever renderer
  bool ignore_away = false;               // --ignore-away
  bool overlay_hidden = false;            // the overlay windows are hidden for a pause
  bool shy_paused = false;                // the snow is paused because of screen sharing
  bool blit_failure_logged = false;       // a failed UpdateLayeredWindowIndirect was logged
};

}  // namespace korvel
