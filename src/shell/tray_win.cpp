/*
 * Creates the shell's windows and tray icon, and turns window messages into flags, frames and
 * menus. The classes must be registered before the tray window is created, and that window carries
 * the services pointer that wnd_proc reads back for icon clicks. The drawn icon goes into the
 * notification data, whose window handle and id later name the icon to remove. Most state changes
 * are only noted in the shared UiFlags here.
 */
#include "shell/tray_win.h"

#include <wtsapi32.h>

#include <cstring>

#include "core/handles_win.h"
#include "render/dib_win.h"
#include "ui/tray_menu_win.h"
#include "ui/ui_flags.h"
#include "shell/frame_driver.h"
#include "shell/notice_balloon_win.h"
#include "shell/tray_icon.h"

namespace korvel {
namespace {

LRESULT on_power_broadcast(HWND window, WPARAM wparam, LPARAM lparam) {
  if (wparam != PBT_POWERSETTINGCHANGE || lparam == 0) {
    return DefWindowProcW(window, WM_POWERBROADCAST, wparam, lparam);
  }
  const auto* setting = reinterpret_cast<const POWERBROADCAST_SETTING*>(lparam);
  // The length is checked before four bytes are read, and they are copied out because Data is a
  // plain byte array with no promise of DWORD alignment.
  if (IsEqualGUID(setting->PowerSetting, CONSOLE_DISPLAY_STATE) && setting->DataLength >= 4) {
    DWORD state = 0;
    std::memcpy(&state, setting->Data, sizeof(state));
    on_display_state(state);
  }
  return TRUE;
}

}  // namespace

void register_window_classes(HINSTANCE instance) {
  for (const wchar_t* name : {OVERLAY_CLASS, TRAY_CLASS}) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = wnd_proc;
    wc.hInstance = instance;
    wc.lpszClassName = name;
    RegisterClassW(&wc);
  }
}

HWND create_tray_window(HINSTANCE instance, UiServices& services) {
  const HWND tray = CreateWindowExW(0, TRAY_CLASS, WINDOW_TITLE, 0, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
  // The pointer is stored only after creation returns, so messages sent during creation find null;
  // the icon case in wnd_proc tests for that.
  if (tray != nullptr) SetWindowLongPtrW(tray, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&services));
  return tray;
}

LRESULT CALLBACK wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  UiFlags& flags = ui_flags();
  switch (message) {
    case WM_CLOSE:
      // The window stays: the shutdown frame destroys it.
      flags.quit = true;
      return 0;
    case WM_DISPLAYCHANGE:
      flags.displays_changed = true;
      break;
    case WM_TIMER:
      if (wparam == NEWS_DIALOG_TIMER || wparam == TREE_MENU_TIMER) {
        pump_frame();
        return 0;
      }
      break;
    case WM_POWERBROADCAST:
      return on_power_broadcast(window, wparam, lparam);
    case WM_WTSSESSION_CHANGE:
      // Other session changes, such as a remote connection, leave the flag as it was.
      if (wparam == WTS_SESSION_LOCK) flags.session_locked = true;
      if (wparam == WTS_SESSION_UNLOCK) flags.session_locked = false;
      return 0;
    case WM_DPICHANGED:
      // The overlay keeps its size and place: it is laid out in physical pixels.
      return 0;
    case WM_TRAY_ICON:
      // Version-0 icon behaviour: the low word is the mouse message. The menu opens on the
      // release, not the press.
      if (auto* services = reinterpret_cast<UiServices*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
        if (LOWORD(lparam) == WM_LBUTTONUP || LOWORD(lparam) == WM_RBUTTONUP) tray_menu(window, *services);
        if (LOWORD(lparam) == NIN_BALLOONUSERCLICK) open_notice_link(services->update);
      }
      return 0;
    case WM_OPEN_TREE_MENU:
      tree_menu(window);
      return 0;
    default:
      // This message number is known only at run time, so it cannot be a case label. Without the
      // test for 0, a WM_NULL, whose value is 0, would count as a new taskbar while the number is
      // unset.
      if (flags.taskbar_created_msg != 0 && message == flags.taskbar_created_msg) flags.taskbar_recreated = true;
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

HICON draw_tray_icon() {
  const HICON fallback = LoadIconW(nullptr, IDI_APPLICATION);
  const TopDownDib dib = create_top_down_dib(TRAY_ICON_SIZE, TRAY_ICON_SIZE);
  const UniqueGdiObject colour(dib.bitmap);
  if (!colour) return fallback;
  // Icon bitmaps hold straight alpha; the rasteriser's words are premultiplied, which would
  // darken the antialiased edges.
  const std::vector<std::uint32_t> pixels = tray_icon_pixels();
  std::uint32_t* out = dib.bits;
  for (std::size_t i = 0; i < pixels.size(); ++i) out[i] = unpremultiply(pixels[i]);
  // One bit per pixel makes 32 * 32 / 8 = 128 bytes. An all-zero mask masks nothing out and leaves
  // transparency to the colour bitmap's alpha.
  const std::uint8_t zeros[TRAY_ICON_SIZE * TRAY_ICON_SIZE / 8] = {};
  const UniqueGdiObject mask(CreateBitmap(TRAY_ICON_SIZE, TRAY_ICON_SIZE, 1, 1, zeros));
  ICONINFO icon{};
  icon.fIcon = TRUE;
  icon.hbmMask = static_cast<HBITMAP>(mask.get());
  icon.hbmColor = static_cast<HBITMAP>(colour.get());
  // CreateIconIndirect copies both bitmaps, so the wrappers may free theirs on return while the
  // icon lives on.
  const HICON made = CreateIconIndirect(&icon);
  return made != nullptr ? made : fallback;
}

NOTIFYICONDATAW tray_icon_data(HWND tray_window, HICON icon) {
  NOTIFYICONDATAW nid;
  std::memset(&nid, 0, sizeof(nid));
  nid.cbSize = sizeof(nid);
  nid.hWnd = tray_window;
  nid.uID = TRAY_ICON_ID;
  nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  nid.uCallbackMessage = WM_TRAY_ICON;
  nid.hIcon = icon;
  // The copy stops one character short of the array, and the memset above has zeroed the rest, so
  // the tip stays terminated at any length.
  std::wcsncpy(nid.szTip, WINDOW_TITLE, sizeof(nid.szTip) / sizeof(nid.szTip[0]) - 1);
  // cbSize tells the shell which layout it receives; a build where the structure has another size
  // stops here.
  static_assert(sizeof(NOTIFYICONDATAW) == 976);
  return nid;
}

void remove_tray_icon(const NOTIFYICONDATAW& icon, Workers* workers) {
  // The task holds its own copy because it may run after the caller's structure is gone; it is
  // mutable since Shell_NotifyIconW takes a non-const pointer.
  const auto remove = [copy = icon](const StopToken&) mutable { Shell_NotifyIconW(NIM_DELETE, &copy); };
  // When the worker cannot be started, the removal falls through to this thread, just as it does
  // without workers.
  if (workers != nullptr && !workers->start("tray icon", remove)) return;
  NOTIFYICONDATAW here = icon;
  Shell_NotifyIconW(NIM_DELETE, &here);
}

}  // namespace korvel
