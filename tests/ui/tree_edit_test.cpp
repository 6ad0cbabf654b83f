// The tree edit mode's own values: its start through request_tree_menu, its end, and the trees'
// regions that ending it empties.
#include "ui/tree_edit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/scoped_data_dir.h"
#include "tree/tree_config.h"
#include "ui/shell_state.h"

namespace korvel {
namespace {

constexpr std::uintptr_t TRAY = 77;

// Counts the posts to the tray window.
struct CountingPoster final : TrayPoster {
  bool post(std::uintptr_t window, std::uint32_t message) override {
    EXPECT_EQ(window, TRAY);
    EXPECT_EQ(message, 0x8002u);
    ++posts;
    return true;
  }
  int posts = 0;
};

class TreeEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    set_trees_on(false);
    TREE_EDIT_MODE = false;
    HOOK_TARGET = 0;
  }
  void TearDown() override {
    HOOK_TARGET = 0;
    end_tree_edit_mode();
    SCENE_REGIONS.publish({});
  }

  static void set_trees_on(bool on) {
    TreesGuard g;
    g.config() = TreeConfig{};
    g.config().trees[0].on = on;
  }

  test::ScopedDataDir dir_;
  CountingPoster tray_;
};

TEST_F(TreeEdit, RequestTreeMenuPostsOncePerEditMode) {
  HOOK_TARGET = TRAY;
  request_tree_menu(tray_);
  EXPECT_FALSE(TREE_EDIT_MODE);
  EXPECT_EQ(tray_.posts, 0);

  set_trees_on(true);
  request_tree_menu(tray_);
  request_tree_menu(tray_);
  EXPECT_TRUE(TREE_EDIT_MODE);
  EXPECT_EQ(tray_.posts, 1);

  // The mode ended; a caller holding TREES may ask again without a deadlock.
  end_tree_edit_mode();
  {
    TreesGuard g;
    request_tree_menu(tray_);
  }
  EXPECT_TRUE(TREE_EDIT_MODE);
  EXPECT_EQ(tray_.posts, 2);

  // No tray window yet: the mode starts, nothing is posted.
  end_tree_edit_mode();
  HOOK_TARGET = 0;
  request_tree_menu(tray_);
  EXPECT_TRUE(TREE_EDIT_MODE);
  EXPECT_EQ(tray_.posts, 2);
}

// Ending the mode empties the regions until the frame step publishes them again, whichever
// thread ends it; a point on the right or bottom edge is outside.
TEST_F(TreeEdit, EndingTheModeEmptiesTheRegionsUntilTheNextPublish) {
  TREE_EDIT_MODE = true;
  SCENE_REGIONS.publish({{300, 300, 400, 400}});
  EXPECT_TRUE(SCENE_REGIONS.contains(300, 300));
  EXPECT_TRUE(SCENE_REGIONS.contains(399, 399));
  EXPECT_FALSE(SCENE_REGIONS.contains(400, 350));
  EXPECT_FALSE(SCENE_REGIONS.contains(350, 400));

  std::thread hook([] { end_tree_edit_mode(); });
  hook.join();
  EXPECT_FALSE(TREE_EDIT_MODE);
  EXPECT_FALSE(SCENE_REGIONS.contains(350, 350));

  SCENE_REGIONS.publish({{300, 300, 400, 400}});
  EXPECT_TRUE(SCENE_REGIONS.contains(350, 350));
}

}  // namespace
}  // namespace korvel
