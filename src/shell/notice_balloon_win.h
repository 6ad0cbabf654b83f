// Notices as balloons of the tray icon, and the link a click on the balloon opens.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <cstdint>

#include "update/update_notices.h"

namespace korvel {

// The tray window that notice balloons are shown through, as an integer handle; 0 until the
// tray icon was added.
extern std::atomic<std::uintptr_t> NOTICE_WINDOW;

// The NOTIFYICONDATAW that shows the notice on the tray icon of the window: id 1, NIF_INFO,
// the cut title and body, the information icon without sound.
NOTIFYICONDATAW notice_balloon_data(HWND tray, const Notice& notice);

// Shows the notice through the tray window in NOTICE_WINDOW and keeps its link in the hub for
// a click; without a tray window the notice is dropped.
void show_notice_balloon(UpdateHub& hub, const Notice& notice);

// A click on the balloon: opens the link of the notice shown last, once.
void open_notice_link(UpdateHub& hub);

}  // namespace korvel
