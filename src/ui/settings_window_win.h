// The settings window (class KorvelSettings): its creation with every control, its layout at
// the window's DPI, its refresh from the program's state, its window procedure with the
// dialog keys, and the question whether to restart for a new language. At most one exists; it
// lives in the main loop of the user-interface thread, which offers each message to
// settings_filter_message first.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <optional>

#include "ui/settings_state.h"
#include "ui/ui_services.h"

namespace korvel {

// The open window and what it keeps. Present exactly while the window exists.
struct SettingsWindow {
  HWND window = nullptr;
  // Lent by the window, which owns it and frees it when it is destroyed or its DPI changes.
  HFONT font = nullptr;   // the message font at the window's DPI
  std::uint32_t dpi = 96;
  UiServices* services = nullptr;  // run_app's (or a one-shot mode's); outlives the window
  SettingsSession session;         // what the window keeps between refreshes
  bool closing = false;            // being destroyed: what its controls send now is no choice
  HWND kept_focus = nullptr;       // the focused control while the window is inactive
  bool taking_on_close = false;    // closing takes what the user left in a control's hands
  bool high_contrast = false;      // Windows high-contrast mode, read at the opening and on a colour change
};

// A copy of this thread's record; nothing while no window exists.
std::optional<SettingsWindow> settings_window();

// Creates the window, hidden, on the monitor nearest to the screen point, on the services'
// weather and starting on their settings page; nothing when the class cannot be registered or
// the window cannot be created (both logged). The window hands its page back when it closes.
std::optional<HWND> open_settings(POINT at, UiServices& services);

// The tray menu's "Settings…": brings an open window to the front, or opens one at the cursor,
// shows it with the focus in it and logs "settings: opened on {}".
void show_settings_window(UiServices& services);

// Places, shows and hides every control for the current page and state and sizes the window.
void settings_layout(SettingsWindow& w);

// Brings every control in line with the program's state; sends nothing to a control that
// already shows it. Does nothing while no window exists.
void settings_refresh();

LRESULT CALLBACK settings_wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Makes the tab control's selection the current page.
void on_tab_changed(HWND window);

// Ctrl+Tab between the pages and the dialog keys; true when the message was handled (the main
// loop then neither translates nor dispatches it).
bool settings_filter_message(MSG& msg);

// The question whether to restart now for a new language; true to restart. With a picture
// path, the question is saved as a PNG and answered with Later (the screenshot mode).
bool ask_restart_for_language(HWND owner, std::optional<std::filesystem::path> picture);

// The screenshot mode's picture of the question: asked with the path and answered with Later;
// true when the picture was written whole.
bool save_restart_prompt_png(HWND owner, const std::filesystem::path& path);

}  // namespace korvel
