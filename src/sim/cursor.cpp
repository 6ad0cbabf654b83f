/*
 * Turns the cursor samples into a smoothed velocity and a ring of drifting vortices, then steers
 * the falling flakes with both. The trail update shifts the last sample to prev_cursor, smooths
 * the velocity, ages the live records and then lays new ones along the segment just travelled. The
 * push reads that state without changing it, so to act on a frame's own cursor it has to run after
 * the trail update. Forces are summed per flake as a velocity offset, and the flake eases towards
 * the result instead of jumping to it.
 */
#include "sim/cursor.h"

#include <algorithm>
#include <cmath>

#include "sim/fast_sin.h"
#include "sim/point_in.h"
#include "sim/sim.h"
#include "sim/wind.h"

namespace korvel {

namespace {

// Cursor velocity smoothing per frame.
constexpr float VELOCITY_SMOOTHING = 0.5f;
// A trail record lives this long, s; its swirl decays with this time constant.
constexpr float TRAIL_LIFE = 1.0f;
constexpr float SWIRL_DECAY_TIME = 0.3f;
constexpr float TRAIL_DRAG_PER_SECOND = 2.5f;
// The wake: only between these speeds (scale-free px/s) and for jumps up to this length.
constexpr float WAKE_MIN_SPEED = 140;
constexpr float WAKE_MAX_SPEED = 2400;
constexpr float WAKE_MAX_JUMP = 600;
constexpr float WAKE_MIN_SPACING = 38;
constexpr float WAKE_SIDE_OFFSET = 31.5f;
// Reach of the cursor's and of a trail record's push, px at scale 1.
constexpr float CURSOR_REACH = 70;
constexpr float TRAIL_REACH = 90;
constexpr float VORTEX_CORE = 30;

bool holds_something(const World& w) { return w.held.has_value() || w.held_tree.held_tree_item != -1; }

float length(float x, float y) { return std::sqrt(x * x + y * y); }

// Spaces the records evenly along the path whatever the frame length: wake_carry holds the
// distance travelled since the last record. At speed 1000 the spacing is 60; with a carry of 30
// and a move of 100, records fall at 30 and 90, and 10 is carried on.
void lay_wake(World& w) {
  const float s = w.scale;
  const bool can = w.cursor.present == 1 && !holds_something(w) && !point_in_any(w.paused, w.cursor.x, w.cursor.y) &&
                   w.prev_cursor.present == 1;
  const float dx = w.cursor.x - w.prev_cursor.x, dy = w.cursor.y - w.prev_cursor.y;
  const float d_len = length(dx, dy);
  const float dist = d_len / s;
  const float speed = std::min(length(w.cursor_vel.x, w.cursor_vel.y) / s, WAKE_MAX_SPEED);
  // The comparisons are written so that a NaN also ends the wake. The lower bound on dist protects
  // the divisions by d_len below, and clearing the carry makes the next wake start a full spacing
  // along its path.
  if (!can || !(dist > 0.01f && dist <= WAKE_MAX_JUMP) || !(speed >= WAKE_MIN_SPEED)) {
    w.wake_carry = 0;
    return;
  }
  const float spacing = std::max(0.06f * speed, WAKE_MIN_SPACING);
  float k = spacing - w.wake_carry;
  const float ux = dx / d_len, uy = dy / d_len;
  while (dist >= k) {
    const float side = w.wake_side;
    w.wake_side = -side;
    TrailRecord& rec = w.trail[w.trail_next % TRAIL_RECORDS];
    // k and dist are both scale-free, so their ratio is a plain fraction of the pixel step. (-uy,
    // ux) is the unit normal of the path, and side picks which flank the record lands on.
    rec.x = w.prev_cursor.x + dx * (k / dist) + side * WAKE_SIDE_OFFSET * s * -uy;
    rec.y = w.prev_cursor.y + dy * (k / dist) + side * WAKE_SIDE_OFFSET * s * ux;
    rec.vx = ux * 0.12f * speed * s;
    rec.vy = uy * 0.12f * speed * s;
    // The sign follows the flank, so successive vortices turn opposite ways. swirl0 keeps the
    // starting strength for the later decay.
    rec.swirl = rec.swirl0 = side * std::min(0.35f * speed, 300.0f) * s;
    rec.age = 0;
    rec.alive = true;
    w.trail_next = (w.trail_next + 1) % TRAIL_RECORDS;
    k += spacing;
  }
  // The loop leaves k one spacing past the last record laid, hence the step back.
  w.wake_carry = dist - (k - spacing);
}

// The factor by which a flake's depth layer feels the push.
float layer_factor(float depth) {
  // Rises from 0.4 at depth 0 to 0.8 at 0.3; the middle layers take the full push, and beyond 0.8
  // it falls from 0.8 to 0.45 at depth 1.
  if (depth < 0.3f) return 0.4f + 0.4f * depth / 0.3f;
  if (depth <= 0.8f) return 1;
  return 0.8f - 0.35f * std::min(1.0f, (depth - 0.8f) / 0.2f);
}

struct Box {
  float l = 0, t = 0, r = 0, b = 0;
  bool empty = true;
  void join(float x, float y, float reach) {
    // The first point replaces the zeros; joining them would stretch the box to the screen origin.
    if (empty) {
      *this = {x - reach, y - reach, x + reach, y + reach, false};
      return;
    }
    l = std::min(l, x - reach);
    t = std::min(t, y - reach);
    r = std::max(r, x + reach);
    b = std::max(b, y + reach);
  }
  bool holds(float x, float y) const { return l <= x && x <= r && t <= y && y <= b; }
};

// The cursor's force on a flake at offset (dx, dy) from it, added to (fx, fy).
void cursor_force(const World& w, float dx, float dy, float& fx, float& fy) {
  const float s = w.scale;
  const float reach = CURSOR_REACH * s;
  if (!(dx * dx + dy * dy < reach * reach)) return;
  // The floor keeps a flake exactly under the cursor from dividing by zero; its direction is then
  // (0, 0).
  const float m = std::max(length(dx, dy), 0.5f * s);
  const float nx = dx / m, ny = dy / m;
  const float k = 1 - m / reach;
  // Smoothstep: 1 at the cursor, 0.5 halfway and 0 at the reach, so the force fades out without an
  // edge.
  const float f = k * k * (3 - 2 * k);
  const float vel = length(w.cursor_vel.x, w.cursor_vel.y);
  const float sc = std::min(vel, WAKE_MAX_SPEED * s);
  // The second term works even for a still cursor. Sideways it saturates once nx reaches a third;
  // vertically it acts just on flakes below the cursor, at 0.3 of the strength.
  fx += nx * 0.3f * sc * f + 60 * s * f * std::clamp(3 * nx, -1.0f, 1.0f);
  fy += ny * 0.3f * sc * f + 60 * s * f * 0.3f * std::max(ny, 0.0f);
  if (sc > 1) {
    // The velocity clamped to 2400 s, then divided by sc: a unit vector along the motion.
    const float clamp = vel > WAKE_MAX_SPEED * s ? WAKE_MAX_SPEED * s / vel : 1.0f;
    const float ux = w.cursor_vel.x * clamp / sc, uy = w.cursor_vel.y * clamp / sc;
    // a and c are the cosine and sine of the angle between the motion and the flake. The force
    // below turns the motion by twice that angle, as in flow round a disc: flakes ahead and behind
    // are carried along, flakes at the sides move backwards. The g term parts them away from the
    // path.
    const float a = nx * ux + ny * uy;
    const float c = ux * ny - uy * nx;
    const float g = f * 0.7f * sc * std::clamp(4 * c, -1.0f, 1.0f);
    fx += 0.3f * sc * f * (ux * (a * a - c * c) - uy * 2 * a * c) + g * -uy;
    fy += 0.3f * sc * f * (uy * (a * a - c * c) + ux * 2 * a * c) + g * ux;
  }
}

}  // namespace

void update_cursor_trail(World& w, const FrameInput& input) {
  const CursorSample old = w.cursor;
  w.prev_cursor = old;
  // A velocity needs two valid samples in a row. Otherwise it drops to zero, so a cursor that
  // comes back elsewhere doesn't count the gap as speed.
  if (input.cursor_valid == 1 && old.present == 1) {
    w.cursor_vel.x += ((input.cursor.x - old.x) / w.dt - w.cursor_vel.x) * VELOCITY_SMOOTHING;
    w.cursor_vel.y += ((input.cursor.y - old.y) / w.dt - w.cursor_vel.y) * VELOCITY_SMOOTHING;
  } else {
    w.cursor_vel = {};
  }
  w.cursor = {input.cursor_valid, input.cursor.x, input.cursor.y};

  const float decay = std::exp(-TRAIL_DRAG_PER_SECOND * w.dt);
  for (TrailRecord& rec : w.trail) {
    if (!rec.alive) continue;
    rec.age += w.dt;
    if (rec.age > TRAIL_LIFE) {
      rec.alive = false;
      continue;
    }
    rec.x += rec.vx * w.dt;
    rec.y += rec.vy * w.dt;
    rec.vx *= decay;
    rec.vy *= decay;
    // Computed from swirl0 and the age, so no error builds up over frames; after 0.3 s about 37%
    // is left.
    rec.swirl = rec.swirl0 * std::exp(-rec.age / SWIRL_DECAY_TIME);
  }
  // Runs last: it needs this frame's velocity and both cursor samples, and its new records are
  // neither aged nor moved until the next frame.
  lay_wake(w);
}

void push_flakes(World& w) {
  const float s = w.scale;
  const bool active = w.cursor.present == 1 && !holds_something(w) && !point_in_any(w.paused, w.cursor.x, w.cursor.y);
  Box box;
  if (active) box.join(w.cursor.x, w.cursor.y, CURSOR_REACH * s);
  // Live records keep pushing even when the cursor itself is inactive, for example while it holds
  // a ball.
  for (const TrailRecord& rec : w.trail) {
    if (rec.alive) box.join(rec.x, rec.y, TRAIL_REACH * s);
  }
  if (box.empty) return;
  // One wind sample at the middle of the box serves all the flakes in it.
  const Vec2 wind = wind_at(w, (box.l + box.r) / 2, (box.t + box.b) / 2);
  const float core = VORTEX_CORE * s;
  const float trail_reach = TRAIL_REACH * s;

  for (Particle& p : w.particles) {
    if (p.kind != ParticleKind::Flake || !box.holds(p.x, p.y) || point_in_any(w.paused, p.x, p.y)) continue;
    float fx = 0, fy = 0;
    if (active) cursor_force(w, p.x - w.cursor.x, p.y - w.cursor.y, fx, fy);
    for (const TrailRecord& rec : w.trail) {
      if (!rec.alive) continue;
      const float rx = p.x - rec.x, ry = p.y - rec.y;
      // A cheap square test before the circle test; the reach of 90 is three cores, which matches
      // q < 9.
      if (!(std::fabs(rx) <= trail_reach && std::fabs(ry) <= trail_reach)) continue;
      const float q = (rx * rx + ry * ry) / (core * core);
      if (!(q < 9)) continue;
      // The resulting sideways speed peaks at one core radius, where it equals the record's swirl.
      const float e = std::exp((1 - q) / 2) * rec.swirl / core;
      fx += e * -ry;
      fy += e * rx;
    }
    if (fx == 0 && fy == 0) continue;
    const float factor = layer_factor(p.depth);
    const float sway = sin_f32(p.phase + clock_angle(w.time, p.sway_freq));
    const float tx = 16 * s * p.sway_amp * sway + p.response * wind.x + factor * fx;
    const float ty = p.fall_speed + p.response * wind.y + factor * fy;
    // The blend grows with the force and is capped at 1, so a flake can't overshoot its target. A
    // force of 30 s with factor 1 and dt 1/60 gives 0.5 * 9 / 60 = 0.075.
    const float b = std::min(1.0f, std::min(1.0f, length(fx, fy) / (60 * s)) * factor * 9 * w.dt);
    p.vx += b * (tx - p.vx);
    p.vy += b * (ty - p.vy);
  }
}

}  // namespace korvel
