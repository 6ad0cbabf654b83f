// Loose balls in flight: falling under gravity, bumping against standing snowmen, and the
// outcomes collected on the way and carried out afterwards: settling, hard landings, stacking
// into a snowman, knocking parts off one, shattering and leaving the screen.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/pile_run.h"

namespace korvel {

struct World;

// One ball of a visible resting group, as the flight of this frame collides with it.
struct StandingPart {
  std::uint64_t member = 0;  // position in the group's members
  std::uint32_t group = 0;   // group id
  std::uint32_t figure = 0;  // figure id
  float x = 0, y = 0, r = 0;
  std::uint8_t top = 0;      // 1: the group's last member
  std::uint64_t count = 0;   // the group's member count
};

enum class FigureEventKind : std::uint32_t { Settle = 0, HardLanding = 1, Stack = 2, Knock = 3, Shatter = 4, OffScreen = 5 };

// One outcome of the flight, carried out after every ball has moved, in collection order.
struct FigureEvent {
  FigureEventKind kind = FigureEventKind::Settle;
  std::uint32_t figure = 0;  // the loose ball
  float surface_y = 0;       // Settle, HardLanding: the snow surface under the ball
  std::uint32_t group = 0;   // Stack, Knock: the group hit
  std::uint64_t member = 0;  // Knock: the member index hit
  PileRun run;               // Settle, HardLanding: the run landed on
};

// Working lists of the flight, kept in the World so that warm frames allocate nothing.
struct FigureScratch {
  std::vector<StandingPart> parts;     // the frame's standing balls
  std::vector<FigureEvent> events;     // the frame's outcomes
  std::vector<std::uint32_t> knocked;  // the balls a knock throws off
};

// Moves every loose ball and returns the frame's events (kept in the World until the next call).
const std::vector<FigureEvent>& update_loose_figures(World& world);

// Carries out the events in order, looking every figure and group up again.
void apply_figure_events(World& world, const std::vector<FigureEvent>& events);

}  // namespace korvel
