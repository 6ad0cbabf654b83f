// RAII holders for the kernel and GDI handles the shell keeps, so nothing leaks on an early
// return.
#pragma once

#include <windows.h>

#include <memory>

namespace korvel {

struct KernelHandleCloser {
  void operator()(HANDLE h) const {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
// A kernel object handle (mutex, event, process), closed when dropped.
using UniqueHandle = std::unique_ptr<void, KernelHandleCloser>;

struct GdiObjectDeleter {
  void operator()(HGDIOBJ h) const {
    if (h != nullptr) DeleteObject(h);
  }
};
// A bitmap or another GDI object, deleted when dropped.
using UniqueGdiObject = std::unique_ptr<void, GdiObjectDeleter>;

// The screen's device context for the length of a scope.
class ScreenDc {
 public:
  ScreenDc() : dc_(GetDC(nullptr)) {}
  ~ScreenDc() {
    if (dc_ != nullptr) ReleaseDC(nullptr, dc_);
  }
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

}  // namespace korvel
