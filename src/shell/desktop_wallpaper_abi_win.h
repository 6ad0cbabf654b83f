// The desktop wallpaper object (IDesktopWallpaper), declared here from its documented
// interface as a C-style vtable, so that every slot the code calls is checked by its offset;
// the slots it does not call are kept only to hold the order.
#pragma once

#include <windows.h>

#include <cstddef>

namespace korvel::wall_abi {

// CLSID_DesktopWallpaper and IID_IDesktopWallpaper.
inline constexpr CLSID DESKTOP_WALLPAPER_CLSID{0xC2CF3110, 0x460E, 0x4FC1, {0xB9, 0xD0, 0x8A, 0x1C, 0x0C, 0x9C, 0xC4, 0xBD}};
inline constexpr IID DESKTOP_WALLPAPER_IID{0xB92B56A9, 0x8B55, 0x4E14, {0x9A, 0x89, 0x01, 0x99, 0xBB, 0xB6, 0xF9, 0x3B}};

struct DesktopWallpaperVtbl {
  HRESULT(STDMETHODCALLTYPE* query_interface)(void* self, REFIID iid, void** out);
  ULONG(STDMETHODCALLTYPE* add_ref)(void* self);
  ULONG(STDMETHODCALLTYPE* release)(void* self);
  HRESULT(STDMETHODCALLTYPE* set_wallpaper)(void* self, LPCWSTR monitor, LPCWSTR wallpaper);
  HRESULT(STDMETHODCALLTYPE* get_wallpaper)(void* self, LPCWSTR monitor, LPWSTR* wallpaper);
  HRESULT(STDMETHODCALLTYPE* get_monitor_device_path_at)(void* self, UINT index, LPWSTR* monitor);
  HRESULT(STDMETHODCALLTYPE* get_monitor_device_path_count)(void* self, UINT* count);
  HRESULT(STDMETHODCALLTYPE* get_monitor_rect)(void* self, LPCWSTR monitor, RECT* rect);
  void* set_background_color;
  void* get_background_color;
  HRESULT(STDMETHODCALLTYPE* set_position)(void* self, int position);  // DESKTOP_WALLPAPER_POSITION
  HRESULT(STDMETHODCALLTYPE* get_position)(void* self, int* position);
  void* set_slideshow;
  void* get_slideshow;
  void* set_slideshow_options;
  void* get_slideshow_options;
  void* advance_slideshow;
  void* get_status;
  void* enable;
};

#define KORVEL_WALL_SLOT(member, slot) \
  static_assert(offsetof(DesktopWallpaperVtbl, member) == (slot) * sizeof(void*), #member)
KORVEL_WALL_SLOT(release, 2);
KORVEL_WALL_SLOT(set_wallpaper, 3);
KORVEL_WALL_SLOT(get_wallpaper, 4);
KORVEL_WALL_SLOT(get_monitor_device_path_at, 5);
KORVEL_WALL_SLOT(get_monitor_device_path_count, 6);
KORVEL_WALL_SLOT(get_monitor_rect, 7);
KORVEL_WALL_SLOT(set_position, 10);
KORVEL_WALL_SLOT(get_position, 11);
KORVEL_WALL_SLOT(enable, 18);
#undef KORVEL_WALL_SLOT

struct DesktopWallpaper {
  const DesktopWallpaperVtbl* vtbl;
};

}  // namespace korvel::wall_abi
