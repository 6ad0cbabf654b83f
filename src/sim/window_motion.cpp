#include "sim/window_motion.h"

#include <algorithm>
#include <cmath>

#include "sim/figures.h"
#include "sim/icicles.h"
#include "sim/shedding.h"
#include "sim/column_max.h"
#include "sim/sim.h"

namespace korvel {

namespace {

// Seconds of position, velocity and reversal history kept per window.
constexpr double TRACK_SECONDS = 0.06, VELOCITY_SECONDS = 0.1, REVERSAL_SECONDS = 0.9;
// Shorter spans than these give no velocity, no acceleration.
constexpr double MIN_TRACK_SPAN = 0.015, MIN_VELOCITY_SPAN = 0.03;
// One metre in px (times s) and gravity.
constexpr float METRE = 150, GRAVITY = 9.81f;
// Speeds (times s): a shake counts above SHAKE_SPEED, a fling above FLING_SPEED.
constexpr float SHAKE_SPEED = 450, FLING_SPEED = 2600;
// A pile's laden time is capped at this after a throw, s.
constexpr float LADEN_AFTER_THROW = 20;

float sign(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }

// Drops the samples older than `span`, except the newest of them while the samples within the
// span are too close to this frame's to measure across (closer than `min_span`): after a frame
// gap longer than the span (slow or uneven frames, the 50 ms pacing of a drag, a stall) the motion
// is then measured over that gap instead of reading as a standstill.
template <class Sample>
void trim_history(std::vector<Sample>& samples, double now, double span, double min_span) {
  std::size_t first = 0;
  while (samples.size() - first >= 2 && now - samples[first].time > span &&
         now - samples[first + 1].time > min_span) {
    ++first;
  }
  samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(first));
}

}  // namespace

void track_window_motion(World& world, std::uint64_t window, Pile& pile, double now, PileEvents& events) {
  const float s = world.scale, dt = world.dt;
  const float l = static_cast<float>(pile.rect.l), t = static_cast<float>(pile.rect.t);

  pile.track.push_back({now, l, t});
  trim_history(pile.track, now, TRACK_SECONDS, MIN_TRACK_SPAN);
  const TrackSample& p0 = pile.track.front();
  const double tau = now - p0.time;
  Vec2 v;
  if (tau > MIN_TRACK_SPAN) {
    v = {static_cast<float>((l - p0.left) / tau), static_cast<float>((t - p0.top) / tau)};
  }

  pile.velocities.push_back({now, v.x, v.y});
  trim_history(pile.velocities, now, VELOCITY_SECONDS, MIN_VELOCITY_SPAN);
  const VelocitySample o = pile.velocities.front();
  const double delta = now - o.time;
  const Vec2 dv{v.x - o.vx, v.y - o.vy};
  Vec2 a;
  if (delta > MIN_VELOCITY_SPAN) a = {static_cast<float>(dv.x / delta), static_cast<float>(dv.y / delta)};

  // How deep the snow lies where there is some, in metres.
  int count = 0;
  double sum = 0;
  // A bare pile (every one under other windows) has none to count: its highest column says so
  // in a loop without branches.
  if (highest_column(pile.heights) > 0.5f) {
    for (const float h : pile.heights) {
      if (h > 0.5f) {
        ++count;
        sum += h;
      }
    }
  }
  const float depth = count > 0 ? static_cast<float>(sum / count) / (METRE * s) : 0;
  const SnowPhysics& ph = world.physics;
  const float hold = ph.cohesion / (std::max(depth, 0.001f) * ph.density);

  if (count > 0) {
    const float threshold = METRE * s * (hold + GRAVITY);
    if (a.y > threshold && dv.y > METRE * s) {
      events.breaks.push_back({window, a.y, threshold, o.vx, o.vy});
      pile.velocities.clear();
    }
  }

  const float grip = METRE * s * (hold + GRAVITY * ph.friction);
  if (count == 0) {
    pile.slide_vel = 0;
    pile.slide_acc = 0;
  } else {
    if (pile.slide_vel == 0) {
      // The snow keeps the part of the window's pull that its grip cannot pass on.
      if (std::fabs(dv.x) > 300 * s && std::fabs(a.x) > grip) pile.slide_vel = (sign(a.x) * grip - a.x) * dt;
    } else {
      pile.slide_vel -= a.x * dt;
      const float f = 1.5f * grip * dt;
      pile.slide_vel = std::fabs(pile.slide_vel) <= f ? 0 : pile.slide_vel - sign(pile.slide_vel) * f;
    }
    pile.slide_acc += pile.slide_vel * dt;
    const std::int32_t k = to_int<std::int32_t>(pile.slide_acc / 2);
    if (k != 0) {
      pile.slide_acc -= 2 * static_cast<float>(k);
      events.slides.push_back({window, k, pile.slide_vel + v.x, v.y});
    }
  }

  bool reversed = false;
  if (std::fabs(v.x) > SHAKE_SPEED * s) {
    const std::int8_t dir = v.x <= 0 ? -1 : 1;
    if (pile.last_dir != 0 && dir != pile.last_dir) {
      pile.reversals.push_back(now);
      reversed = true;
    }
    pile.last_dir = dir;
  }
  std::erase_if(pile.reversals, [now](double r) { return !(now - r < REVERSAL_SECONDS); });
  if (reversed) {
    const std::size_t r = pile.reversals.size();
    const float fraction = r == 1 ? 0.35f : (r == 2 ? 0.6f : 1.0f);
    if (r > 2) {
      pile.reversals.clear();
      pile.last_dir = 0;
    }
    // The snow flies on the way the window went before it turned, and upwards.
    events.throws.push_back(
        {window, -sign(v.x) * 0.6f * std::max(std::fabs(v.x), 700 * s), -120 * s, fraction, 520 * s});
    return;
  }
  if (std::sqrt(v.x * v.x + v.y * v.y) > FLING_SPEED * s) {
    events.throws.push_back({window, v.x / 2, v.y / 2 - 100 * s, std::min(2 * dt, 1.0f), 150 * s});
  }
}

void carry_out_pile_events(World& world, PileEvents& events) {
  const float s = world.scale;
  for (const PileBreak& e : events.breaks) {
    auto it = world.piles.find(e.window);
    if (it == world.piles.end()) continue;
    break_pile(world, e.window, it->second.rect, it->second.heights, e.ay, e.threshold, {e.ox, e.oy});
    if (std::sqrt(e.ox * e.ox + e.oy * e.oy) > 400 * s) dissolve_window_groups(world, e.window, e.ox, e.oy, 40 * s);
  }
  for (const PileSlide& e : events.slides) {
    auto it = world.piles.find(e.window);
    if (it == world.piles.end()) continue;
    shift_pile(world, e.window, it->second.rect, it->second.heights, e.k, e.vx, e.vy);
    it->second.shift_total += 2.0 * std::clamp(e.k, -12, 12);
  }
  for (const PileThrow& e : events.throws) {
    auto it = world.piles.find(e.window);
    if (it != world.piles.end()) {
      Pile& pile = it->second;
      shed_pile(world, e.window, pile.rect, world.corner_radius, pile.heights, {e.fraction, {e.vx, e.vy}, e.spread, false});
      drop_icicles(world, static_cast<float>(pile.rect.l), static_cast<float>(pile.rect.b), pile.icicles, {e.vx, e.vy});
      pile.laden_time = std::min(pile.laden_time, LADEN_AFTER_THROW);
    }
    dissolve_window_groups(world, e.window, 0.7f * e.vx, 0.5f * e.vy - 120 * s, 0.6f * std::min(e.spread, 300 * s));
  }
  events.breaks.clear();
  events.slides.clear();
  events.throws.clear();
}

}  // namespace korvel
