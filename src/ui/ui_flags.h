// UiFlags: the user-interface thread's small record of requests and states, written by the
// window procedure and the tray menu and read by the frame step. Only that thread touches it;
// a reader that takes a one-shot request resets it. It lives here, below the shell, because
// the menus read and write it too.
#pragma once

#include <cstdint>

#include "core/amount_level.h"
#include "core/snow_kind.h"
#include "render/renderer_origin.h"
#include "ui/snow_state.h"

namespace korvel {

struct UiFlags {
  std::uint32_t taskbar_created_msg = 0;     // the registered "TaskbarCreated" id, 0 until registered
  bool snowing = true;                        // snow falls
  AmountLevel intensity = AmountLevel::Medium;
  bool clear_requested = false;               // one-shot: clear all snow
  bool quit = false;                          // end the main loop; stays set
  bool displays_changed = false;              // one-shot: check the environment and monitors at once
  bool taskbar_recreated = false;             // one-shot: add the tray icon again
  bool renderer_toggle_requested = false;     // one-shot: switch GPU and CPU renderer
  RendererOrigin renderer_state = RendererOrigin::Gpu;  // the renderer as created or after a fallback
  SnowKind snow_kind = SnowKind::Fresh;
  bool display_off = false;                   // the console display sleeps
  bool session_locked = false;                // the session is locked
  // The snow-state keys whose stored value is known (read at start-up or chosen since); a save
  // keeps the others as settings.txt holds them.
  SnowKeys snow_keys_known = all_snow_keys();
};

// The calling thread's UiFlags, created with the first values on first use.
UiFlags& ui_flags();

// The console display state notification: 0 off, 1 on, 2 dimmed (which counts as on).
void on_display_state(std::uint32_t state);

}  // namespace korvel
