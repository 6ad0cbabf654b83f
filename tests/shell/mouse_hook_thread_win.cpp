#include "shell/mouse_hook_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "support/input_win.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"
#include "core/workers.h"
#include "ui/shell_state.h"
#include "ui/tree_edit.h"
#include "shell/mouse_hook.h"

namespace korvel {
namespace {

bool log_has(const std::string& text) {
  for (const std::string& line : test::log_texts()) {
    if (line == text) return true;
  }
  return false;
}

TEST(MouseHookThread, InstallsQueuesASyntheticPressAndStopsWhenAsked) {
  test::ScopedDataDir dir;
  TREE_EDIT_MODE = false;
  take_hook_clicks();
  Workers workers;
  ASSERT_EQ(workers.start("mouse hook", mouse_hook_thread), std::nullopt);
  ASSERT_TRUE(test::wait_until([] { return log_has("mouse hook installed"); }));

  test::send_mouse_at(MOUSEEVENTF_LEFTDOWN, {321, 234});
  test::send_mouse_at(MOUSEEVENTF_LEFTUP, {321, 234});
  std::vector<MouseClick> clicks;
  ASSERT_TRUE(test::wait_until([&] {
    auto more = take_hook_clicks();
    clicks.insert(clicks.end(), more.begin(), more.end());
    return !clicks.empty();
  }));
  EXPECT_NEAR(clicks.front().x, 321, 1);
  EXPECT_NEAR(clicks.front().y, 234, 1);
  EXPECT_FALSE(clicks.front().shift);
  EXPECT_TRUE(take_hook_grabs().empty());

  // Shift held over snow: the press and its release go to the scene.
  publish_hook_regions({Rect{300, 200, 400, 300}}, {});
  take_hook_clicks();
  test::send_key_state(VK_SHIFT, true);
  test::send_mouse_at(MOUSEEVENTF_LEFTDOWN, {350, 250});
  test::send_mouse_at(MOUSEEVENTF_LEFTUP, {360, 250});
  test::send_key_state(VK_SHIFT, false);
  std::vector<GrabEvent> grabs;
  ASSERT_TRUE(test::wait_until([&] {
    auto more = take_hook_grabs();
    grabs.insert(grabs.end(), more.begin(), more.end());
    return grabs.size() >= 2;
  }));
  EXPECT_EQ(grabs[0].pressed, true);
  EXPECT_EQ(grabs[1].pressed, false);
  EXPECT_NEAR(grabs[0].x, 350, 1);
  EXPECT_NEAR(grabs[1].x, 360, 1);
  EXPECT_TRUE(take_hook_clicks().at(0).hit);
  reset_hook_input();

  // Stopped, the thread has ended its loop and removed the hook: presses no longer arrive. The
  // join ends as soon as the thread did, within milliseconds (a second on a slow busy machine).
  EXPECT_TRUE(workers.stop_and_join(std::chrono::seconds(30)));
  test::send_mouse_at(MOUSEEVENTF_LEFTDOWN, {321, 234});
  test::send_mouse_at(MOUSEEVENTF_LEFTUP, {321, 234});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(take_hook_clicks().empty());
}

}  // namespace
}  // namespace korvel
