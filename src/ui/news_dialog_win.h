// The news dialog of the tray menu: the news item's title and text with Open (when it has a
// link) and Close, then the item is marked as seen and no longer offered.
#pragma once

#include <windows.h>

namespace korvel {

struct UpdateHub;

// The tray window's timer that runs frames while the dialog is open.
constexpr UINT_PTR NEWS_TIMER = 21;
constexpr UINT NEWS_TIMER_MS = 10;
constexpr int NEWS_OPEN_BUTTON = 2001;
constexpr int NEWS_CLOSE_BUTTON = 2002;

// Shows the news item of the run's update status, owned by the tray window; nothing without one.
void show_news_dialog(HWND tray, UpdateHub& update);

}  // namespace korvel
