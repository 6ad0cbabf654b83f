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

// The deleter of a holder: the system's call that frees one kind of handle. A unique_ptr never
// calls it for a null handle.
template <auto Free>
struct FreeWith {
  template <class H>
  void operator()(H h) const {
    Free(h);
  }
};
// A holder of a handle of the pointer type H, freed with Free when dropped.
template <class H, auto Free>
using UniqueOf = std::unique_ptr<std::remove_pointer_t<H>, FreeWith<Free>>;

// A bitmap or another GDI object, deleted when dropped.
using UniqueGdiObject = UniqueOf<HGDIOBJ, &DeleteObject>;
// The same, typed, for a caller that hands it on as what it is.
template <class H>
using UniqueGdi = UniqueOf<H, &DeleteObject>;
using UniqueFont = UniqueGdi<HFONT>;
using UniqueBrush = UniqueGdi<HBRUSH>;
using UniqueBitmap = UniqueGdi<HBITMAP>;

// An icon made or loaded unshared (LoadImageW without LR_SHARED, CreateIconIndirect).
using UniqueIcon = UniqueOf<HICON, &DestroyIcon>;
// A menu no window holds; destroying it destroys the submenus appended to it.
using UniqueMenu = UniqueOf<HMENU, &DestroyMenu>;
// A device context made by CreateCompatibleDC.
using UniqueDc = UniqueOf<HDC, &DeleteDC>;
// A window of this thread that nothing else destroys.
using UniqueWindow = UniqueOf<HWND, &DestroyWindow>;
using UniqueWinEventHook = UniqueOf<HWINEVENTHOOK, &UnhookWinEvent>;
// A hook of SetWindowsHookExW, taken off when dropped.
using UniqueHook = UniqueOf<HHOOK, &UnhookWindowsHookEx>;
using UniqueDesktop = UniqueOf<HDESK, &CloseDesktop>;
// A library loaded by LoadLibraryExW; release() keeps it loaded for the rest of the run.
using UniqueLibrary = UniqueOf<HMODULE, &FreeLibrary>;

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
