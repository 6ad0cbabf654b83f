/*
 * Judges from plain values whether frames can rest: a running frame leaves its verdict and marks
 * in the watch, and later frames compare fresh marks with them.
 */
#include "shell/rest.h"

#include <utility>

namespace korvel {

void note_running_frame(RestWatch& watch, const RestFacts& facts, RestMarks marks) {
  // Written as not above zero, so a NaN rate counts as no snowfall too.
  watch.ready = facts.world_at_rest && !(facts.rate > 0) && !facts.drag_active && facts.overlays_current;
  watch.marks = std::move(marks);
}

void end_rest(RestWatch& watch) { watch.ready = false; }

bool rest_frame_due(const RestWatch& watch, const RestMarks& now, bool desktop_changed, bool requests_waiting) {
  return watch.ready && !desktop_changed && !requests_waiting && watch.marks == now;
}

}  // namespace korvel
