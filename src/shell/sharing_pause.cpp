/*
 * Times how long the snowmen and the snow stay hidden. Each call adds the time since the previous
 * one to two timers in ShyState, then the mode decides from them what hides, so it has to run
 * every frame.
 */
#include "shell/sharing_pause.h"

#include "sim/sim.h"

namespace korvel {
namespace {

constexpr float SHY_SNOW_DELAY_S = 3.0f;     // the snow hides this long after the snowmen
constexpr float SHY_RETURN_AFTER_S = 5.0f;   // the snowmen stay away this long after sharing

}  // namespace

ShyOutcome advance_shy(ShyState& s, const ShyFacts& f, Clock::time_point now) {
  // The first call has no earlier frame, so it adds no time.
  const float d = s.clock ? std::chrono::duration<float>(now - *s.clock).count() : 0.0f;
  s.clock = now;
  s.unshared_for = f.sharing ? 0.0f : s.unshared_for + d;
  // With no dressed snowman, or the snow already paused, the snow need not wait out its delay.
  const bool ready = f.shy_paused || !f.dressed_snowman;
  ShyOutcome out;
  out.hurry = f.mode == ShyMode::WhileSharing;
  switch (f.mode) {
    case ShyMode::Off:
      s.hidden_for = 0;
      break;
    case ShyMode::HideNow:
      s.hidden_for += d;
      out.hidden = true;
      out.hide_snow = f.hide_snow && (ready || s.hidden_for >= SHY_SNOW_DELAY_S);
      break;
    case ShyMode::WhileSharing:
      // The timer starts at infinity, so nothing hides before the first sharing; afterwards 4.9 s
      // without sharing still hides and 5.0 s does not.
      out.hidden = f.sharing || s.unshared_for < SHY_RETURN_AFTER_S;
      s.hidden_for = out.hidden ? s.hidden_for + d : 0.0f;
      out.hide_snow = f.hide_snow && out.hidden && (ready || s.hidden_for >= SHY_SNOW_DELAY_S);
      break;
  }
  return out;
}

bool has_dressed_snowman(const World& world) {
  for (const FigureGroup& g : world.figure_groups) {
    if (g.state == GroupState::Hidden || g.members.empty()) continue;
    // Members run from bottom to top, so the last id is the top ball.
    const std::uint32_t top = g.members.back();
    for (const Figure& f : world.figures) {
      if (f.id == top && f.dress) return true;
    }
  }
  return false;
}

}  // namespace korvel
