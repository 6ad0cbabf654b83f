#include "render/cpu_present.h"

namespace korvel {

CpuPresentPlan plan_cpu_present(bool shown, const std::optional<Rect>& pending, const Rect& monitor,
                                const std::optional<Rect>& drag_clip) {
  CpuPresentPlan plan;
  if (!shown) {
    plan.send = true;
    plan.pending_after = drag_clip ? pending : std::nullopt;
    return plan;
  }
  if (!pending) return plan;
  if (drag_clip) {
    const Rect r = intersect(intersect(*pending, *drag_clip), monitor);
    plan.pending_after = pending;  // the rest is sent once the drag ends
    if (is_empty(r)) return plan;
    plan.send = true;
    plan.dirty = r;
    return plan;
  }
  const Rect r = intersect(*pending, monitor);
  if (is_empty(r)) return plan;  // nothing of it lies on this monitor: dropped unsent
  plan.send = true;
  plan.dirty = r;
  return plan;
}

std::optional<Rect> add_pending(const std::optional<Rect>& pending, const std::optional<Rect>& changed) {
  if (!changed) return pending;
  if (!pending) return changed;
  return unite(*pending, *changed);
}

}  // namespace korvel
