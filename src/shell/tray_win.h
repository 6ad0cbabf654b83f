// The shell's own windows: the window classes, the hidden tray window with its
// notification-area icon, and the one window procedure they share with the overlay windows,
// which turns messages into UiFlags.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include "core/workers.h"
#include "ui/news_dialog_win.h"
#include "ui/tree_edit.h"
#include "ui/tree_menu_win.h"
#include "ui/ui_services.h"

namespace korvel {

constexpr const wchar_t* OVERLAY_CLASS = L"KorvelOverlay";
constexpr const wchar_t* TRAY_CLASS = L"KorvelTray";
constexpr const wchar_t* WINDOW_TITLE = L"Korvel";

constexpr UINT WM_TRAY_ICON = WM_APP + 1;  // the notification icon's callback
static_assert(WM_OPEN_TREE_MENU == WM_APP + 2);
// Timers that drive frames inside a modal loop on the tray window: the news dialog's and the
// tree edit menu's.
constexpr UINT_PTR NEWS_DIALOG_TIMER = NEWS_TIMER;
static_assert(TREE_MENU_TIMER == 22);
constexpr UINT TRAY_ICON_ID = 1;

// GUID_CONSOLE_DISPLAY_STATE: the headers declare it, no import library defines it. The tray
// window registers for it and its procedure reads the display state it brings.
inline constexpr GUID CONSOLE_DISPLAY_STATE = {0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};

// Registers KorvelOverlay and KorvelTray with wnd_proc; results are not checked (a class that
// failed shows as a failed window creation).
void register_window_classes(HINSTANCE instance);

// The hidden tray window: no style, 0 x 0 at 0, 0, never shown; null on failure. Its menu works
// on `services`, which must outlive the window.
HWND create_tray_window(HINSTANCE instance, UiServices& services);

LRESULT CALLBACK wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The snowflake icon drawn at run time, or the standard application icon when drawing fails.
// The handle lives until the process ends.
HICON draw_tray_icon();

// The icon's NOTIFYICONDATAW as it is added: the tray window, id 1, message, icon and tip, the
// version-0 notification behaviour.
NOTIFYICONDATAW tray_icon_data(HWND tray_window, HICON icon);

// Takes the icon out of the notification area. The shell may take its time over it (Wine's tray
// waits up to 2 s for its own window to hide once it holds no icon): it runs on one of
// `workers`, when given, beside the rest of the shutdown and is joined with the others. The icon
// is named by the window's handle and its id, so the window may go before the shell has taken
// the request.
void remove_tray_icon(const NOTIFYICONDATAW& icon, Workers* workers);

}  // namespace korvel
