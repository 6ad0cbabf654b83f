// Which top-level windows the desktop scan keeps and whether snow may lie on their tops. The
// Windows queries sit behind WindowProbe, so tests hand in a fake window.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/geometry.h"

namespace korvel {

// What the scan asks of one top-level window, in the order it asks; the queries after the
// cached verdict are skipped for windows seen within the last seconds.
class WindowProbe {
 public:
  virtual bool visible() = 0;
  virtual bool iconic() = 0;
  virtual std::uint32_t ex_style() = 0;
  virtual std::int32_t title_length() = 0;
  virtual std::optional<std::string> class_name() = 0;  // none when it cannot be read
  virtual bool cloaked() = 0;
  virtual std::optional<Rect> frame() = 0;              // extended frame bounds, else the window rectangle
  virtual bool zoomed() = 0;

 protected:
  ~WindowProbe() = default;
};

struct ScanContext {
  std::vector<DesktopWindow>* out = nullptr;        // the scan's list, in z-order
  std::span<const std::uint64_t> own_windows;       // the program's own windows
  std::span<const Monitor> monitors;
  std::map<std::uint64_t, bool>* verdicts = nullptr;  // the cache of window verdicts
};

// Extended-style bits the verdict reads.
constexpr std::uint32_t EX_TOOLWINDOW = 0x00000080;
constexpr std::uint32_t EX_APPWINDOW = 0x00040000;
constexpr std::uint32_t EX_NOACTIVATE = 0x08000000;
constexpr std::uint32_t EX_TRANSPARENT = 0x00000020;

// Whether a window may carry snow at all, from the facts the cache keeps.
bool window_verdict(std::uint32_t ex_style, std::int32_t title_length, const std::optional<std::string>& class_name);

// Snow may lie on the window's top edge.
bool top_on_screen(const Rect& frame, std::span<const Monitor> monitors, bool zoomed);

// One window of the enumeration; appends it to the context's list when it is kept.
void scan_window(std::uint64_t hwnd, WindowProbe& probe, ScanContext& context);

}  // namespace korvel
