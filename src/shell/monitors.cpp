#include "shell/monitors.h"

#include "sim/ground.h"

#include <algorithm>
#include <tuple>

namespace korvel {

std::vector<Monitor> order_monitors(std::vector<MonitorEntry> entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const MonitorEntry& a, const MonitorEntry& b) {
    return std::tuple(!a.primary, a.monitor.rect.l, a.monitor.rect.t) <
           std::tuple(!b.primary, b.monitor.rect.l, b.monitor.rect.t);
  });
  std::vector<Monitor> out;
  out.reserve(entries.size());
  for (const MonitorEntry& e : entries) out.push_back(e.monitor);
  return out;
}

Rect virtual_screen(std::span<const Monitor> monitors) {
  // With no monitor the overlay still needs a sensible screen to stand on.
  if (monitors.empty()) return Rect{0, 0, 1920, 1080};
  return bounding_screen(monitors);
}

}  // namespace korvel
