/*
 * Checks the tree menu from its item list to the effects of each command. The menu and its
 * commands act on the edited tree, which is the last index in the configuration's order list. A
 * command that changes something updates the shared configuration, saves the tree keys, logs a
 * line and leaves a pending copy for the scene to take. The pure helpers for size names, free
 * spots and shuffled looks are tested first, without shared state. The command fixture then sets
 * the configuration, empties the pending slot and publishes a work area, which adding a tree
 * needs.
 */
#include "ui/tree_menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "core/i18n.h"
#include "core/settings.h"
#include "support/log_lines.h"
#include "support/menu_items.h"
#include "support/scoped_data_dir.h"
#include "tree/tree_config.h"
#include "tree/tree_place.h"
#include "ui/tree_edit.h"

namespace korvel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Builds n default trees in ascending order, which makes the last one the edited tree.
TreeConfig trees(std::size_t n, bool on = true) {
  TreeConfig c;
  c.trees.assign(n, TreeSpec{});
  // The order must name each index once, so what the default configuration holds is dropped before
  // the indices are added.
  c.order.clear();
  for (std::size_t i = 0; i < n; ++i) {
    c.trees[i].on = on;
    c.order.push_back(i);
  }
  return c;
}

using test::find_id;

// The tolerance is an absolute 0.005 of the height fraction, not a share of the size: 0.255 still
// counts as medium, whose size is 0.26, while 0.3651 is just past large at 0.36.
TEST(TreeSizeKey, WithinHalfAPercentOfEachSizeElseCustom) {
  const std::pair<float, std::string_view> cases[] = {
      {0.184f, "tree.small"}, {0.19f, "tree.custom"},  {0.255f, "tree.medium"},
      {0.36f, "tree.large"},  {0.3651f, "tree.custom"}, {0.6f, "tree.custom"},
  };
  for (const auto& [h, key] : cases) EXPECT_EQ(tree_size_key(h), key) << h;
}

TEST(TreeMenuItems, HeaderSubmenusAndActionsWithTheirGreying) {
  TreeConfig c = trees(1);
  const std::vector<MenuItem> items = tree_menu_items(c);
  // The header, six submenus and four actions make 11; positions 1 and 8 divide the groups and are
  // left out of the ranges below.
  ASSERT_EQ(items.size(), 13u);
  EXPECT_EQ(items[0].text, tr("tree.medium"));
  EXPECT_TRUE(items[0].greyed);
  // The header shares id 0 with a dismissed menu, and that id does nothing when carried out.
  EXPECT_EQ(items[0].id, 0);
  std::vector<std::string> captions;
  for (std::size_t i = 2; i < 8; ++i) captions.push_back(items[i].text);
  EXPECT_THAT(captions, ElementsAre(tr("tree.style"), tr("tree.needles"), tr("tree.lights"), tr("tree.ornaments"),
                                    tr("tree.garland"), tr("tree.topper")));
  std::vector<int> style_ids;
  for (const MenuItem& it : items[2].submenu) style_ids.push_back(it.id);
  EXPECT_THAT(style_ids, ElementsAre(150, 151, 152));
  std::vector<int> light_ids;
  for (const MenuItem& it : items[4].submenu) light_ids.push_back(it.id);
  // The light patterns sit below a separator in the lights submenu, so seven looks fit into six
  // submenus.
  EXPECT_THAT(light_ids, ElementsAre(110, 111, 112, 113, 0, 170, 171, 172, 173));
  std::vector<int> action_ids;
  for (std::size_t i = 9; i < items.size(); ++i) action_ids.push_back(items[i].id);
  EXPECT_THAT(action_ids, ElementsAre(182, 183, 180, 181));
  EXPECT_FALSE(find_id(items, TREE_ADD)->greyed);
  EXPECT_TRUE(find_id(items, TREE_REMOVE)->greyed);  // the only tree
  EXPECT_TRUE(find_id(items, 100)->checked);          // pine
  EXPECT_TRUE(find_id(items, 171)->checked);          // twinkle
  EXPECT_FALSE(find_id(items, 171)->greyed);

  // Lights off: the patterns are greyed and the current one keeps its check.
  c.trees[0].lights = Lights::Off;
  // Chase is not the default pattern, so the check on 173 proves that the stored value is shown
  // even while greyed.
  c.trees[0].pattern = LightPattern::Chase;
  const std::vector<MenuItem> off = tree_menu_items(c);
  for (std::uint16_t id = 170; id <= 173; ++id) EXPECT_TRUE(find_id(off, id)->greyed) << id;
  EXPECT_TRUE(find_id(off, 173)->checked);
  EXPECT_TRUE(find_id(off, 113)->checked);

  // Four trees are the most allowed, so adding is greyed while removing opens up.
  const std::vector<MenuItem> four = tree_menu_items(trees(4));
  EXPECT_TRUE(find_id(four, TREE_ADD)->greyed);
  EXPECT_FALSE(find_id(four, TREE_REMOVE)->greyed);
}

// The result is a fraction of the work area's width, and it has to stay usable for areas of any
// size.
TEST(FreeSpotFraction, TheMiddleOfTheWidestGap) {
  const Rect area{0, 0, 1920, 1040};
  TreeSpec left, right, mid;
  left.place = {TreePlaceKind::Left, 0};
  right.place = {TreePlaceKind::Right, 0};
  mid.place = {TreePlaceKind::At, 0.5f};
  EXPECT_EQ(free_spot_fraction({}, area), 0.5f);
  // Listed right before left, so the result cannot lean on the trees being sorted by position.
  const std::vector<TreeSpec> corners{right, left};
  EXPECT_NEAR(free_spot_fraction(corners, area), 0.5f, 0.02f);
  // A tree in the middle: the left stretch comes first and wins a tie.
  const std::vector<TreeSpec> middle{mid};
  // Half of the left stretch would be 0.25 for a tree without width; the room the trees take moves
  // the middle down to about 0.225.
  EXPECT_NEAR(free_spot_fraction(middle, area), 0.2247f, 0.001f);
  const std::vector<TreeSpec> three{left, mid, right};
  const float f = free_spot_fraction(three, area);
  // The two gaps mirror each other, so rounding may decide between them and either side passes.
  EXPECT_TRUE(std::fabs(f - 0.3f) < 0.05f || std::fabs(f - 0.7f) < 0.05f) << f;
  // No width or a narrow strip: never a division by zero.
  EXPECT_EQ(free_spot_fraction(corners, Rect{300, 0, 300, 1040}), 0.5f);
  // A right edge left of the left edge gives a negative width, which is treated like no width.
  EXPECT_EQ(free_spot_fraction(corners, Rect{300, 0, 200, 1040}), 0.5f);
  const float narrow = free_spot_fraction(corners, Rect{0, 0, 50, 1040});
  EXPECT_GE(narrow, 0.0f);
  EXPECT_LE(narrow, 1.0f);
}

TEST(ShuffleTreeLooks, AlwaysADifferentLookAndNeverPlaceSizeOrOn) {
  // A fixed seed gives the same 1000 keys on each run, so a failure can be repeated.
  std::mt19937_64 rng(26);
  TreeSpec in;
  in.place = {TreePlaceKind::At, 0.3f};
  in.h = 0.31f;
  in.on = true;
  std::set<std::uint8_t> styles;
  // Each result becomes the next input, so the change is checked against many starting looks and
  // not just the default.
  for (int i = 0; i < 1000; ++i) {
    const TreeShuffleKey key{rng(), rng()};
    const TreeSpec out = shuffle_tree_looks(in, key);
    // Different means that at least one of these four looks changed. A new style, garland or
    // pattern alone would not count.
    EXPECT_FALSE(out.needles == in.needles && out.lights == in.lights && out.ornaments == in.ornaments &&
                 out.topper == in.topper);
    EXPECT_EQ(out.place, in.place);
    EXPECT_EQ(out.h, in.h);
    EXPECT_EQ(out.on, in.on);
    EXPECT_LE(static_cast<int>(out.style), 2);
    for (const TreeLook look : {TreeLook::Needles, TreeLook::Lights, TreeLook::Ornaments, TreeLook::Topper,
                                TreeLook::Garland, TreeLook::Pattern}) {
      // Each of these looks has values 0 to 3, while style stops at 2. A draw outside the range
      // would be no valid enum value.
      EXPECT_LE(tree_look_value(out, look), 3);
    }
    styles.insert(static_cast<std::uint8_t>(out.style));
    in = out;
  }
  EXPECT_EQ(styles.size(), 3u);  // every style comes up
  // The draws follow the key: the same key, the same looks.
  EXPECT_EQ(shuffle_tree_looks(in, {1, 2}), shuffle_tree_looks(in, {1, 2}));
  // Differs in the second half of the key alone, so both halves must feed the hash.
  EXPECT_NE(siphash13({1, 2}, 1), siphash13({1, 3}, 1));
}

// The actions on the shared configuration, with the tree keys they leave in settings.txt.
class TreeMenuCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    set_config(trees(1));
    // Throws away what an earlier test left waiting, so a pending copy found later belongs to this
    // test.
    take_pending_trees();
    publish_primary_work_area(Rect{0, 0, 1920, 1040});
  }
  // The work area is process-wide and must not reach tests that expect none.
  void TearDown() override { publish_primary_work_area(std::nullopt); }
  static void set_config(const TreeConfig& c) {
    // The guard is let go on return, so a command can take it afterwards.
    TreesGuard g;
    g.config() = c;
  }
  test::ScopedDataDir dir_;
};

// The number in the log line is the id less 100, as in 152 giving pick 52. It is the raw id even
// when the value is clamped, as 179 shows.
TEST_F(TreeMenuCommands, AChoiceSetsItsLookOnTheEditedTreeAndSavesIt) {
  struct Case {
    std::uint16_t id;
    std::string key, value, line;
  };
  const Case cases[] = {
      {152, "tree_style", "storybook", "tree menu: pick 52"},
      {103, "tree_needles", "gold", "tree menu: pick 3"},
      {113, "tree_lights", "off", "tree menu: pick 13"},
      {173, "tree_pattern", "chase", "tree menu: pick 73"},
      {179, "tree_pattern", "chase", "tree menu: pick 79"},  // past the last value: the last
      {121, "tree_ornaments", "candy", "tree menu: pick 21"},
      {163, "tree_garland", "pearls", "tree menu: pick 63"},
      {132, "tree_topper", "angel", "tree menu: pick 32"},
  };
  // The cases run on one tree and their choices add up, so each checks its own key and the newest
  // log line.
  for (const Case& c : cases) {
    const TreeMenuOutcome out = carry_out_tree_menu_command(c.id);
    EXPECT_TRUE(out.refresh);
    EXPECT_EQ(settings_get(c.key), c.value) << c.id;
    EXPECT_EQ(test::log_texts().back(), c.line);
    // Taking the copy empties the slot, so the next case cannot pass on this one's result.
    const std::optional<PendingTrees> pending = take_pending_trees();
    ASSERT_TRUE(pending) << c.id;
    // A changed look must not make a tree grow in again.
    EXPECT_FALSE(pending->grow_in);
  }
}

TEST_F(TreeMenuCommands, DismissedDoneAndUnknownIdsWriteNothing) {
  for (const std::uint16_t id : {0, 140, 184, 999, 99}) {
    const TreeMenuOutcome out = carry_out_tree_menu_command(id);
    EXPECT_FALSE(out.refresh) << id;
    EXPECT_FALSE(out.done);
  }
  const TreeMenuOutcome done = carry_out_tree_menu_command(TREE_DONE);
  EXPECT_TRUE(done.done);
  // Done asks for a redraw like a choice does, but saves nothing.
  EXPECT_TRUE(done.refresh);
  // SetUp writes no settings file, so its mere existence would give a write away.
  EXPECT_FALSE(std::filesystem::exists(dir_.base() / "Korvel" / "settings.txt"));
  EXPECT_FALSE(take_pending_trees());
  EXPECT_THAT(test::log_texts(), IsEmpty());
}

TEST_F(TreeMenuCommands, AddGrowsInOnlyTheNewTreeNearTheMiddleAndNeverAFifth) {
  TreeConfig c = trees(2);
  // With a tree in each corner the widest gap lies in the middle, which gives the 0.5 expected
  // below.
  c.trees[0].place = {TreePlaceKind::Left, 0};
  c.trees[1].place = {TreePlaceKind::Right, 0};
  set_config(c);
  ASSERT_TRUE(carry_out_tree_menu_command(TREE_ADD).store);
  EXPECT_EQ(test::log_texts().back(), "tree menu: add tree");
  const std::optional<PendingTrees> pending = take_pending_trees();
  ASSERT_TRUE(pending);
  // Indices count from 0 and the settings keys from 1, so tree 2 here is saved under tree3_ and
  // appears as the 3 in tree_order.
  EXPECT_EQ(pending->grow_in, std::optional<std::size_t>(2));
  const TreeSpec& added = pending->config.trees[2];
  EXPECT_EQ(added.place.kind, TreePlaceKind::At);
  EXPECT_NEAR(added.place.at, 0.5f, 0.02f);
  EXPECT_EQ(added.h, 0.26f);
  EXPECT_TRUE(added.on);
  // The new tree gets shuffled looks, so it must differ from the default in at least one of these
  // four.
  EXPECT_FALSE(added.needles == Needles::Pine && added.lights == Lights::Warm && added.ornaments == Ornaments::Baubles &&
               added.topper == Topper::Star);
  // The new tree goes to the end of the order and so becomes the edited one.
  EXPECT_EQ(pending->config.order.back(), 2u);
  EXPECT_EQ(settings_get("tree_count"), "3");
  EXPECT_EQ(settings_get("tree_order"), "1,2,3");
  EXPECT_TRUE(settings_get("tree3_style"));

  ASSERT_TRUE(carry_out_tree_menu_command(TREE_ADD).store);
  EXPECT_FALSE(carry_out_tree_menu_command(TREE_ADD).store);  // four stand already
  EXPECT_EQ(load_trees().trees.size(), MAX_TREES);
  EXPECT_EQ(settings_get("tree_count"), "4");

  // No work area published yet: nothing at all.
  publish_primary_work_area(std::nullopt);
  set_config(trees(1));
  // The earlier adds left a copy waiting; without this the last check would find that one.
  take_pending_trees();
  const TreeMenuOutcome none = carry_out_tree_menu_command(TREE_ADD);
  EXPECT_FALSE(none.store);
  EXPECT_FALSE(none.refresh);
  EXPECT_FALSE(take_pending_trees());
}

TEST_F(TreeMenuCommands, RemoveTakesTheEditedTreeAndTheOneBeforeBecomesCurrent) {
  TreeConfig c = trees(3);
  c.trees[0].style = TreeStyle::Fir;
  c.trees[1].style = TreeStyle::Nordic;
  c.trees[2].style = TreeStyle::Storybook;
  // Index 1 is last and gets removed. C then moves from index 2 to 1, so the remaining order {0,
  // 2} has to be renumbered to {0, 1}.
  c.order = {0, 2, 1};  // B is edited, C before it
  set_config(c);
  ASSERT_TRUE(carry_out_tree_menu_command(TREE_REMOVE).store);
  EXPECT_EQ(test::log_texts().back(), "tree menu: remove tree");
  const TreeConfig after = load_trees();
  ASSERT_EQ(after.trees.size(), 2u);
  EXPECT_EQ(after.trees[1].style, TreeStyle::Storybook);
  EXPECT_EQ(after.order, (std::vector<std::size_t>{0, 1}));
  // The keys are written anew by position, so C's style is now found under tree2_.
  EXPECT_EQ(settings_get("tree2_style"), "storybook");
  EXPECT_EQ(settings_get("tree_count"), "2");

  set_config(trees(1));
  EXPECT_FALSE(carry_out_tree_menu_command(TREE_REMOVE).store);
  EXPECT_EQ(load_trees().trees.size(), 1u);
}

TEST_F(TreeMenuCommands, ShuffleLogsTheNewLooksInSettingsOrder) {
  ASSERT_TRUE(carry_out_tree_menu_command(TREE_SHUFFLE).store);
  // The looks are drawn at random, so the expected line is built from the stored result.
  const TreeSpec s = load_trees().trees[0];
  EXPECT_EQ(test::log_texts().back(),
            "tree menu: surprise " + std::string(tree_word(s.style)) + " " + std::string(tree_word(s.needles)) + " " +
                std::string(tree_word(s.lights)) + " " + std::string(tree_word(s.pattern)) + " " +
                std::string(tree_word(s.ornaments)) + " " + std::string(tree_word(s.garland)) + " " +
                std::string(tree_word(s.topper)));
  EXPECT_EQ(settings_get("tree_needles"), std::string(tree_word(s.needles)));
  // Place is not a look and stays at its default.
  EXPECT_EQ(s.place, TreeSpec{}.place);
}

}  // namespace
}  // namespace korvel
