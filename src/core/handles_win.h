// RAII holders for the system's handles, so that nothing leaks on an early return: each frees
// its handle with the call that belongs to it when it is dropped. Where an interface takes a
// handle over (a submenu appended to its menu), the holder lets it go with release().
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>
#include <utility>

namespace korvel {

struct KernelHandleCloser {
  void operator()(HANDLE h) const {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
// A kernel object handle (mutex, event, process, thread, file), closed when dropped.
using UniqueHandle = std::unique_ptr<void, KernelHandleCloser>;

// The process and thread handles CreateProcessW hands back, both closed when dropped.
struct ProcessHandles {
  UniqueHandle process;
  UniqueHandle thread;

  ProcessHandles() = default;
  explicit ProcessHandles(const PROCESS_INFORMATION& started) : process(started.hProcess), thread(started.hThread) {}
};

struct GdiObjectDeleter {
  void operator()(HGDIOBJ h) const {
    if (h != nullptr) DeleteObject(h);
  }
};
// A bitmap or another GDI object, deleted when dropped.
using UniqueGdiObject = std::unique_ptr<void, GdiObjectDeleter>;
// The same, typed, for a caller that hands it on as what it is.
template <class H>
using UniqueGdi = std::unique_ptr<std::remove_pointer_t<H>, GdiObjectDeleter>;
using UniqueFont = UniqueGdi<HFONT>;
using UniqueBrush = UniqueGdi<HBRUSH>;
using UniqueBitmap = UniqueGdi<HBITMAP>;

struct IconDestroyer {
  void operator()(HICON h) const {
    if (h != nullptr) DestroyIcon(h);
  }
};
// An icon made or loaded unshared (LoadImageW without LR_SHARED, CreateIconIndirect).
using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer>;

struct MenuDestroyer {
  void operator()(HMENU h) const {
    if (h != nullptr) DestroyMenu(h);
  }
};
// A menu no window holds; destroying it destroys the submenus appended to it.
using UniqueMenu = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDestroyer>;

struct DcDeleter {
  void operator()(HDC h) const {
    if (h != nullptr) DeleteDC(h);
  }
};
// A device context made by CreateCompatibleDC.
using UniqueDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;

struct WindowDestroyer {
  void operator()(HWND h) const {
    if (h != nullptr) DestroyWindow(h);
  }
};
// A window of this thread that nothing else destroys.
using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

struct WinEventUnhooker {
  void operator()(HWINEVENTHOOK h) const {
    if (h != nullptr) UnhookWinEvent(h);
  }
};
using UniqueWinEventHook = std::unique_ptr<std::remove_pointer_t<HWINEVENTHOOK>, WinEventUnhooker>;

struct HookUnhooker {
  void operator()(HHOOK h) const {
    if (h != nullptr) UnhookWindowsHookEx(h);
  }
};
// A hook of SetWindowsHookExW, taken off when dropped.
using UniqueHook = std::unique_ptr<std::remove_pointer_t<HHOOK>, HookUnhooker>;

struct DesktopCloser {
  void operator()(HDESK h) const {
    if (h != nullptr) CloseDesktop(h);
  }
};
using UniqueDesktop = std::unique_ptr<std::remove_pointer_t<HDESK>, DesktopCloser>;

struct LibraryFreer {
  void operator()(HMODULE h) const {
    if (h != nullptr) FreeLibrary(h);
  }
};
// A library loaded by LoadLibraryExW; release() keeps it loaded for the rest of the run.
using UniqueLibrary = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryFreer>;

// A WinHTTP session, connection or request handle (HINTERNET). The closer lives in
// handles_win.cpp, so that including this header does not bring in winhttp.h.
struct InternetCloser {
  void operator()(void* h) const;
};
using UniqueInternet = std::unique_ptr<void, InternetCloser>;

// A string the system allocated with CoTaskMemAlloc for the caller to free.
struct CoTaskMemFreer {
  void operator()(void* p) const;
};
using UniqueCoTaskString = std::unique_ptr<wchar_t, CoTaskMemFreer>;

// A BSTR, freed with SysFreeString.
struct BstrFreer {
  void operator()(wchar_t* s) const;
};
using UniqueBstr = std::unique_ptr<wchar_t, BstrFreer>;

// The COM apartment of this thread for the length of a scope: CoUninitialize only when the
// CoInitializeEx of the constructor succeeded.
class ComApartment {
 public:
  explicit ComApartment(DWORD model);
  ~ComApartment();
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  HRESULT init_;
};

// A window's device context (the screen's for a null window) for the length of a scope.
class WindowDc {
 public:
  explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~WindowDc() {
    if (dc_ != nullptr) ReleaseDC(window_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// The screen's device context for the length of a scope.
class ScreenDc : public WindowDc {
 public:
  ScreenDc() : WindowDc(nullptr) {}
};

// BeginPaint and EndPaint around one WM_PAINT.
class PaintDc {
 public:
  explicit PaintDc(HWND window) : window_(window), dc_(BeginPaint(window, &paint_)) {}
  ~PaintDc() { EndPaint(window_, &paint_); }
  PaintDc(const PaintDc&) = delete;
  PaintDc& operator=(const PaintDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_;
};

// An object selected into a device context: the one it took the place of is selected back when
// this is dropped, so that the object can be deleted and the context keeps its own. Declared
// after the holders of the context and the object, it goes before them.
class SelectedObject {
 public:
  SelectedObject() = default;
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  SelectedObject(SelectedObject&& other) noexcept
      : dc_(std::exchange(other.dc_, nullptr)), previous_(std::exchange(other.previous_, nullptr)) {}
  SelectedObject& operator=(SelectedObject&& other) noexcept {
    if (this != &other) {
      restore();
      dc_ = std::exchange(other.dc_, nullptr);
      previous_ = std::exchange(other.previous_, nullptr);
    }
    return *this;
  }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;
  ~SelectedObject() { restore(); }

  // The object was selected (SelectObject gave back what it replaced).
  bool held() const { return previous_ != nullptr; }

 private:
  void restore() {
    if (dc_ != nullptr && previous_ != nullptr) SelectObject(dc_, previous_);
    dc_ = nullptr;
    previous_ = nullptr;
  }

  HDC dc_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

}  // namespace korvel
