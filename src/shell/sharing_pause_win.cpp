/*
 * Gathers the settings, the watcher's flag and the World's snowmen into ShyFacts and advances the
 * Overlay's timers.
 */
#include "shell/sharing_pause_win.h"

#include "ui/shell_state.h"
#include "shell/overlay_win.h"
#include "shell/sharing_watch.h"

namespace korvel {

FrameShy advance_frame_shy(Overlay& o, Clock::time_point now) {
  FrameShy shy;
  // Read once, so the mode returned is the one the rule used.
  shy.mode = SHY_MODE.load();
  ShyFacts facts;
  facts.mode = shy.mode;
  facts.sharing = SCREEN_SHARING.load();
  facts.hide_snow = SHY_HIDE_SNOW.load();
  facts.shy_paused = o.shy_paused;
  facts.dressed_snowman = has_dressed_snowman(o.world);
  shy.outcome = advance_shy(o.shy, facts, now);
  return shy;
}

}  // namespace korvel
