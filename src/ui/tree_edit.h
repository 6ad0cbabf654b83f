// The tree edit mode on the desktop: the one home of its process-wide values, and the requests
// that start and end it. While the mode is on, a press on a tree drags it and the tree edit menu
// (ui/tree_menu.h) edits the tree named last in the configuration's order; the frame step's part
// is shell/frame_trees.h.
//
// The mouse hook thread reads TREE_EDIT_MODE, TREE_MENU_OPEN and SCENE_REGIONS, may end the mode
// and posts the menu request for a right press on a tree; everything else here runs on the
// user-interface thread. Nothing the hook touches makes it wait: the system passes a press on
// to the window below when the hook does not answer in time.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "core/geometry.h"
#include "core/published.h"

namespace korvel {

// The hidden tray window (class KorvelTray) as an integer handle, 0 until it exists: the mouse
// hook and request_tree_menu post WM_APP+2 to it to open the tree edit menu.
extern std::atomic<std::uintptr_t> HOOK_TARGET;

// The tree edit mode is on: request_tree_menu starts it, end_tree_edit_mode ends it.
extern std::atomic<bool> TREE_EDIT_MODE;

// The tree edit menu is being tracked (set and cleared by the menu): the hook posts no second
// request, and the frame step closes the menu when the snow pauses, the mode ends or a tree is
// picked.
extern std::atomic<bool> TREE_MENU_OPEN;

// The frame step closed the open menu because a tree was picked: the menu, when it ends and finds
// this set, opens again, for the picked tree.
extern std::atomic<bool> TREE_MENU_REOPEN;

// The rectangles around the live trees in which the hook takes left and right presses while the
// mode is on; empty while it is off. The frame step publishes them after each step; ending the
// mode empties them from either thread without waiting for the other: an emptying counts up a
// number, and a list published under an older number holds no point.
class SceneRegions {
 public:
  // The user-interface thread's side.
  void publish(std::vector<Rect> rects);
  // Any thread: no point is in the regions until the next publish.
  void empty();
  // The hook's side: (x, y) lies in one of the rectangles (l <= x < r, t <= y < b).
  bool contains(std::int32_t x, std::int32_t y) const;

 private:
  struct List {
    std::uint64_t emptied = 0;  // the emptyings counted when the list was published
    std::vector<Rect> rects;
  };
  Published<List> list_;
  std::atomic<std::uint64_t> emptied_{0};
};
extern SceneRegions SCENE_REGIONS;

// The work area of the World's first monitor (the primary one), which the frame step publishes
// after each step; Add tree places the new tree on it. Its lock is taken before TREES, never
// inside it.
struct WorkAreaSlot {
  std::mutex lock;
  std::optional<Rect> area;
};
extern WorkAreaSlot PRIMARY_WORK_AREA;

void publish_primary_work_area(std::optional<Rect> area);
std::optional<Rect> primary_work_area();

// WM_APP+2, both parameters 0: the tray window (HOOK_TARGET) opens the tree edit menu for the
// edited tree. Posted, never sent, by request_tree_menu, by the hook for a right press on a tree
// and by the menu when it opens again.
constexpr std::uint32_t WM_OPEN_TREE_MENU = 0x8002;

// Posts a message with both parameters 0 to a window; true when it was posted. TRAY_POSTER
// starts as PostMessageW on Windows (none natively); tests put a fake in its place.
using TrayPoster = bool (*)(std::uintptr_t window, std::uint32_t message);
extern std::atomic<TrayPoster> TRAY_POSTER;
TrayPoster platform_tray_poster();

// Posts WM_OPEN_TREE_MENU to HOOK_TARGET; false when that window or the poster does not exist.
bool post_tree_menu_request();

// With the trees on: starts the mode and, only when it was off before, has the tray window open
// the menu. Takes no lock, so any thread may call it, also one that holds TREES.
void request_tree_menu();

// Ends the mode and empties SCENE_REGIONS, without waiting: the hook calls it for a press beside
// the trees, the menu for Done, the frame step for Esc, a pause, a press that took nothing and
// the trees switched off.
void end_tree_edit_mode();

}  // namespace korvel
