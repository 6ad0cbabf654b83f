/*
 * Decides which desktop windows enter the scan's output list. scan_window asks the probe one
 * question after another and stops at the first that rules the window out. Only the verdict on
 * style, title and class is remembered between calls, in the caller's map; visibility, cloaking
 * and frame are asked afresh.
 */
#include "shell/desktop_scan.h"

#include <algorithm>

#include "shell/pause.h"

namespace korvel {
namespace {

constexpr std::int32_t MIN_SCAN_WIDTH = 100;
constexpr std::int32_t MIN_SCAN_HEIGHT = 40;

}  // namespace

bool window_verdict(std::uint32_t ex_style, std::int32_t title_length, const std::optional<std::string>& class_name) {
  // EX_APPWINDOW rescues a tool window here, but not one that the next test rejects.
  if ((ex_style & EX_TOOLWINDOW) && !(ex_style & EX_APPWINDOW)) return false;
  if (ex_style & (EX_NOACTIVATE | EX_TRANSPARENT)) return false;
  if (title_length == 0) return false;
  return !(class_name && is_shell_class(*class_name));
}

bool top_on_screen(const Rect& f, std::span<const Monitor> monitors, bool zoomed) {
  const std::int32_t cx =
      f.l + static_cast<std::int32_t>(static_cast<std::uint32_t>(f.r - f.l) / 2u);
  for (const Monitor& m : monitors) {
    const Rect& mon = m.rect;
    // The window belongs to the first monitor that holds its horizontal centre, and its top may
    // lie up to 8 above that monitor. With mon.t = 0, a top of 1 gives false and 2 gives true
    // unless zoomed.
    if (mon.l <= cx && cx < mon.r && mon.t - 8 <= f.t && f.t < mon.b) return f.t > mon.t + 1 && !zoomed;
  }
  return false;
}

void scan_window(std::uint64_t hwnd, WindowProbe& probe, ScanContext& c) {
  if (std::find(c.own_windows.begin(), c.own_windows.end(), hwnd) != c.own_windows.end()) return;
  if (!probe.visible() || probe.iconic()) return;
  const auto cached = c.verdicts->find(hwnd);
  if (cached != c.verdicts->end()) {
    if (!cached->second) return;
  } else {
    const std::uint32_t ex = probe.ex_style();
    // The cheap tests first: the class name is read only for windows that pass them.
    bool ok = window_verdict(ex, probe.title_length(), std::nullopt);
    // The title has already passed, so 1 merely stands for "not empty".
    if (ok) ok = window_verdict(ex, 1, probe.class_name());
    // Rejections are stored too, so a later change of title or style has no effect while the entry
    // remains.
    c.verdicts->emplace(hwnd, ok);
    if (!ok) return;
  }
  if (probe.cloaked()) return;
  const std::optional<Rect> frame = probe.frame();
  if (!frame) return;
  // A frame of exactly 100 by 40 is kept.
  if (frame->r - frame->l < MIN_SCAN_WIDTH || frame->b - frame->t < MIN_SCAN_HEIGHT) return;
  DesktopWindow w;
  w.hwnd = hwnd;
  w.frame = *frame;
  w.top = top_on_screen(*frame, c.monitors, probe.zoomed()) ? 1 : 0;
  c.out->push_back(w);
}

}  // namespace korvel
