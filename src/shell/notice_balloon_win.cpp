/*
 * Puts a notice into the tray icon's data, has the shell show it as a balloon, and keeps its link
 * in the hub until a click takes it.
 */
#include "shell/notice_balloon_win.h"

#include <cstring>

#include "ui/tray_menu_win.h"
#include "shell/tray_win.h"

namespace korvel {

std::atomic<std::uintptr_t> NOTICE_WINDOW{0};

NOTIFYICONDATAW notice_balloon_data(HWND tray, const Notice& notice) {
  NOTIFYICONDATAW nid;
  std::memset(&nid, 0, sizeof(nid));
  nid.cbSize = sizeof(nid);
  nid.hWnd = tray;
  nid.uID = TRAY_ICON_ID;
  // With NIF_INFO alone the shell leaves the icon's picture, tip and callback message as they are.
  nid.uFlags = NIF_INFO;
  const BalloonText text = balloon_text(notice);
  // Strictly less, so that one unit stays free for the closing zero: the copies below bring none
  // and rely on the cleared structure.
  static_assert(BALLOON_TITLE_UNITS < sizeof(nid.szInfoTitle) / sizeof(wchar_t));
  static_assert(BALLOON_BODY_UNITS < sizeof(nid.szInfo) / sizeof(wchar_t));
  std::memcpy(nid.szInfoTitle, text.title.data(), text.title.size() * sizeof(wchar_t));
  std::memcpy(nid.szInfo, text.body.data(), text.body.size() * sizeof(wchar_t));
  nid.dwInfoFlags = NIIF_INFO | NIIF_NOSOUND;
  return nid;
}

void show_notice_balloon(UpdateHub& hub, const Notice& notice) {
  const auto tray = reinterpret_cast<HWND>(NOTICE_WINDOW.load());
  if (tray == nullptr) return;
  NOTIFYICONDATAW nid = notice_balloon_data(tray, notice);
  Shell_NotifyIconW(NIM_MODIFY, &nid);
  hub.notice_link.replace(notice.link);
}

void open_notice_link(UpdateHub& hub) {
  if (const auto link = hub.notice_link.take()) open_url(*link);
}

}  // namespace korvel
