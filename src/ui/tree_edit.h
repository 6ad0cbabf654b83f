// The tree edit mode on the desktop: its one owner, what it publishes for the mouse hook, and
// the requests that start and end it. While the mode is on, a press on a tree drags it and the
// tree edit menu (ui/tree_menu.h) edits the tree named last in the configuration's order.
//
// The mode is held in one place, TREE_EDIT_MODE. Only the user-interface thread starts it
// (request_tree_menu: the settings window's Edit tree, a picked or a dropped tree); every end is
// asked (end_tree_edit_mode: by the hook for a press beside the trees, by the menu's Done, by
// the frame for a pause, the trees switched off and what its step decided) and holds at once for
// every reader. The frame step hands the mode to the step, which alone decides what the frame's
// presses, its picked tree and Esc make of it, and then carries that out (shell/frame_trees.h).
//
// The mouse hook thread reads only what is published for it here (TREE_EDIT_MODE,
// TREE_MENU_OPEN, SCENE_REGIONS, HOOK_TARGET), asks for the end and posts the menu request for a
// right press on a tree; everything else here runs on the user-interface thread. Nothing the
// hook touches makes it wait: the system passes a press on to the window below when the hook
// does not answer in time.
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

// The tree edit mode. The user-interface thread alone sets it. An end is a request, asked from
// any thread (the hook's among them) by counting it: requests that are all alike need no queue
// but their count. A setting answers the ends counted when it was made, so an end asked after
// that holds whatever the setting thread does, and neither thread ever waits for the other.
class TreeEditMode {
 public:
  // Any thread: the mode is on: it was set on, and no end was asked since.
  bool load() const;
  explicit operator bool() const { return load(); }

  // The user-interface thread: the mode from now on; the ends asked so far are answered.
  TreeEditMode& operator=(bool on);
  // The user-interface thread: switches the mode on; true when it was off.
  bool start();

  // Any thread, without waiting: asks for the end, which holds at once.
  void ask_end();
  // The ends asked so far, which only grow: what is published with the mode is dated by them.
  std::uint64_t ends_asked() const;

 private:
  void set(bool on, std::uint64_t ends);

  // One word, so that a reader sees both at once: twice the ends asked when the mode was last
  // set, plus 1 when it was set on.
  std::atomic<std::uint64_t> set_{0};
  std::atomic<std::uint64_t> ends_{0};  // the ends asked so far
};
extern TreeEditMode TREE_EDIT_MODE;

// The tree edit menu is being tracked (set and cleared by the menu): the hook posts no second
// request, and the frame step closes the menu when the snow pauses, the mode ends or a tree is
// picked.
extern std::atomic<bool> TREE_MENU_OPEN;

// The frame step closed the open menu because a tree was picked: the menu, when it ends and finds
// this set, opens again, for the picked tree.
extern std::atomic<bool> TREE_MENU_REOPEN;

// The rectangles around the live trees in which the hook takes left and right presses while the
// mode is on; empty while it is off. The frame step publishes them after each step, dated by the
// ends of the mode asked so far: an end asked after a list was published empties it at once,
// from whichever thread it is asked.
class SceneRegions {
 public:
  explicit SceneRegions(const TreeEditMode& mode) : mode_(mode) {}

  // The user-interface thread's side.
  void publish(std::vector<Rect> rects);
  // The hook's side: (x, y) lies in one of the rectangles (l <= x < r, t <= y < b).
  bool contains(std::int32_t x, std::int32_t y) const;

 private:
  struct List {
    std::uint64_t ends = 0;  // the ends of the mode asked when the list was published
    std::vector<Rect> rects;
  };
  const TreeEditMode& mode_;
  Published<List> list_;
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

// Posts a message with both parameters 0 to a window, handed to whatever posts the menu
// request; a test's counts the posts.
class TrayPoster {
 public:
  // True when it was posted.
  virtual bool post(std::uintptr_t window, std::uint32_t message) = 0;

 protected:
  ~TrayPoster() = default;
};

// The system's: PostMessageW (tree_edit_win.cpp); natively no window exists and nothing is
// posted. It lives as long as the process, for any thread.
TrayPoster& system_tray_poster();

// Posts WM_OPEN_TREE_MENU to HOOK_TARGET; false when that window does not exist or the post
// failed.
bool post_tree_menu_request(TrayPoster& tray);

// The user-interface thread: with the trees on, starts the mode and, only when it was off before,
// has the tray window open the menu. Takes no lock, so a caller may hold TREES.
void request_tree_menu(TrayPoster& tray);

// Asks for the end of the mode, from any thread and without waiting: from now on the mode reads
// off and SCENE_REGIONS holds no point, until the mode is started and the regions published
// again. The hook asks for a press beside the trees, the menu for Done, the frame step for a
// pause, the trees switched off and an end its step decided (Esc, a press that took nothing).
void end_tree_edit_mode();

}  // namespace korvel
