// The mouse hook's side of the snow scene. The overlays let every click through, so a
// system-wide low-level hook on a thread of its own decides press by press whether a press
// belongs to the scene (scooping or grabbing with Shift held, dragging a tree or opening its
// menu in the tree edit mode) or to the window under the cursor. Presses for the scene are
// swallowed with their releases and queued for the frame step, which in turn publishes the
// regions where presses are taken. Everything here is shared by the hook thread and the UI
// thread, and nothing makes the hook wait for the UI thread: the system passes a press on to the
// window below when the hook does not answer within its time-out, and may remove a hook that
// keeps missing it. The queues are rings the hook fills and the frame empties, the regions are
// copies the frame publishes and the hook reads (core/ring_queue.h, core/published.h). The tree
// edit mode, its menu and its regions the hook reads as their owner publishes them, and it asks
// that owner for the mode's end (ui/tree_edit.h); it writes none of them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/geometry.h"
#include "core/grab_event.h"
#include "core/published.h"
#include "core/ring_queue.h"

namespace korvel {

// One left press as the hook saw it.
struct MouseClick {
  std::int32_t x = 0;  // physical pixels of the virtual screen
  std::int32_t y = 0;
  bool shift = false;  // Shift was held
  bool hit = false;    // Shift was held and the point lay in a Shift-click region
  friend bool operator==(const MouseClick&, const MouseClick&) = default;
};

// At most this many presses wait in HOOK_CLICKS; a press that finds them is not recorded.
constexpr std::size_t HOOK_CLICKS_MAX = 64;

// At most this many events wait in HOOK_GRABS, far more than a hand clicks while no frame runs
// (the tray menu is open). A press is swallowed only with room for itself and its release, so
// that every swallowed press reaches the frame with its release; one that finds no room passes
// on to the window below.
constexpr std::size_t HOOK_GRABS_MAX = 1024;

extern RingQueue<MouseClick, HOOK_CLICKS_MAX> HOOK_CLICKS;  // every left press, until the frame takes them
extern RingQueue<GrabEvent, HOOK_GRABS_MAX> HOOK_GRABS;     // swallowed presses and their releases
extern Published<std::vector<Rect>> SHIFT_REGIONS;          // where a Shift-press can scoop or grab snow

extern std::atomic<bool> LEFT_CAPTURED;   // a left press was swallowed: swallow the next release
extern std::atomic<bool> RIGHT_CAPTURED;  // a right press was swallowed: swallow the next release

bool hit_scene_regions(std::int32_t x, std::int32_t y);
bool hit_shift_regions(std::int32_t x, std::int32_t y);

// Forgets the Shift regions, the left capture and the queued grab events, so that no stale
// press survives a pause.
void reset_hook_input();

// What happens to a left press.
enum class LeftPress : std::uint8_t {
  Pass,                // the window under the cursor gets it
  EndEditModeAndPass,  // the tree edit mode ends, the window gets it
  Swallow,             // the scene takes it
};

// over_own_window: one of the program's ordinary (not click-through) windows lies under the
// point; scene_hit: the point is in a tree region; shift_hit: Shift is held over a Shift region.
LeftPress decide_left_press(bool edit_mode, bool over_own_window, bool scene_hit, bool shift,
                            bool shift_hit);

enum class HookButton : std::uint8_t { LeftDown, LeftUp, LeftDoubleClick, RightDown, RightUp };

struct HookEvent {
  HookButton button = HookButton::LeftDown;
  std::int32_t x = 0;  // the hook's point
  std::int32_t y = 0;
};

// The system lookups the hook makes, asked only when the decision needs them.
class HookSystem {
 public:
  virtual bool shift_held() = 0;
  // A window of this process without the click-through style lies under the point.
  virtual bool own_window_at(std::int32_t x, std::int32_t y) = 0;
  // Posts (never sends) the open-tree-menu message to HOOK_TARGET.
  virtual void post_tree_menu() = 0;

 protected:
  ~HookSystem() = default;
};

// Carries out one button event on the shared state; true when it is swallowed.
bool mouse_hook_event(const HookEvent& event, HookSystem& system);

// The frame step's side: the queued presses and grab events, in order, leaving empty lists.
std::vector<MouseClick> take_hook_clicks();
std::vector<GrabEvent> take_hook_grabs();

// The frame step's first act on the hook's input: takes the queued presses and logs those
// made with Shift; the others only leave the queue.
void drain_hook_clicks();

// The frame step's side, after each step: the World's snow grab regions, and the trees'
// rectangles while the edit mode is on (empty otherwise).
void publish_hook_regions(std::vector<Rect> shift_regions, std::vector<Rect> scene_regions);

}  // namespace korvel
