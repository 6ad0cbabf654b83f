/*
 * Checks how tree settings travel between text, memory and file. The first tests parse and save
 * plain strings: bad values fall back or are clamped with a log line, and what is saved must parse
 * back to the same configuration. The SharedTrees tests then use the process-wide configuration,
 * which is edited under a TreesGuard and passed to store, which writes settings.txt and leaves a
 * pending copy to be taken once. There, load_trees shows the configuration in memory and
 * parse_trees the one in the file, so comparing them tells whether a change was really saved.
 */
#include "tree/tree_config.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <fmt/format.h>

#include <cstring>
#include <random>
#include <thread>

#include "core/log.h"
#include "core/settings.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"

namespace korvel {
namespace {

TreeConfig parsed(const std::string& text) { return parse_tree_text(text); }

TEST(TreeConfigParse, NoTreeKeysGiveOneDefaultTree) {
  const TreeConfig c = parsed("snow=icy\n");
  ASSERT_EQ(c.trees.size(), 1u);
  EXPECT_EQ(c.trees[0], TreeSpec{});
  EXPECT_EQ(c.trees[0].place.kind, TreePlaceKind::Right);
  EXPECT_FALSE(c.trees[0].on);
  EXPECT_EQ(c.trees[0].h, 0.26f);
  EXPECT_EQ(c.trees[0].pattern, LightPattern::Twinkle);
  // The order holds zero-based indices into trees, while the text counts trees from 1.
  EXPECT_EQ(c.order, std::vector<std::size_t>{0});
}

// Numbers above the maximum are clamped to 4, but anything that is not a whole number of at least
// 1 gives one tree. 18446744073709551615 still fits in 64 bits and clamps to 4; one more overflows
// and counts as unreadable, giving 1. One leading plus is accepted, two are not.
TEST(TreeConfigParse, Count) {
  const std::pair<const char*, std::size_t> cases[] = {
      {"7", 4}, {"0", 1}, {"-1", 1}, {"", 1}, {"two", 1}, {"+2", 2}, {"++2", 1}, {"+", 1},
      {"3", 3}, {"18446744073709551616", 1}, {"18446744073709551615", 4}, {"2.0", 1},
  };
  for (const auto& [value, count] : cases) {
    EXPECT_EQ(parsed(fmt::format("tree_count={}\n", value)).trees.size(), count) << value;
  }
}

// A valid order names each tree exactly once, so "3,1,2" becomes {2, 0, 1}. A missing, repeated or
// out-of-range number, or an empty entry such as the one after a trailing comma, discards the
// whole value and gives the natural order. Spaces around an entry and one leading plus are
// accepted.
TEST(TreeConfigParse, Order) {
  using Order = std::vector<std::size_t>;
  const std::tuple<int, const char*, Order> cases[] = {
      {3, "3,1,2", {2, 0, 1}},   {3, "1,2", {0, 1, 2}},    {3, "1,1,2", {0, 1, 2}}, {3, "0,1,2", {0, 1, 2}},
      {3, "1,2,4", {0, 1, 2}},   {3, "3,1,2,", {0, 1, 2}}, {3, "3,,1,2", {0, 1, 2}}, {3, "", {0, 1, 2}},
      {2, " 2 , 1 ", {1, 0}},    {2, "+2,1", {1, 0}},      {2, "+,1", {0, 1}},      {2, "2;1", {0, 1}},
      {2, "-2,1", {0, 1}},       {1, "1", {0}},            {4, "4,3,2,1", {3, 2, 1, 0}},
  };
  for (const auto& [count, value, order] : cases) {
    const TreeConfig c = parsed(fmt::format("tree_count={}\ntree_order={}\n", count, value));
    EXPECT_EQ(c.order, order) << count << " " << value;
  }
  // The current tree is the last entry: the second tree here.
  EXPECT_EQ(parsed("tree_count=3\ntree_order=3,1,2\n").order.back(), 1u);
}

// A readable number is clamped to 0.12 to 0.6, while text that is no finite decimal number gives
// the default 0.26. The extremes follow from float's range: "1e50" is too large for a float and
// gives the default, whereas "1e-50" is merely tiny and clamps to 0.12. Hexadecimal and a decimal
// comma are refused.
TEST(TreeConfigParse, Height) {
  const std::pair<const char*, float> cases[] = {
      {"5", 0.6f},       {"0.01", 0.12f},  {"nan", 0.26f},   {"-NaN", 0.26f},     {"inf", 0.26f},
      {"-Infinity", 0.26f}, {"0,3", 0.26f}, {"abc", 0.26f},  {"0x1p-2", 0.26f},   {"0x0.4", 0.26f},
      {"3e-1", 0.3f},    {"3E-1", 0.3f},   {".5", 0.5f},     {"0.5.", 0.26f},     {"+0.3", 0.3f},
      {"0. 3", 0.26f},   {"1e", 0.26f},    {"1e+", 0.26f},   {".", 0.26f},        {"1e50", 0.26f},
      {"1e-50", 0.12f},  {"-0.3", 0.12f},  {"0.33", 0.33f},  {"1e999999999999", 0.26f}, {"3.e-1", 0.3f},
  };
  for (const auto& [value, h] : cases) {
    EXPECT_EQ(parsed(fmt::format("tree_h={}\n", value)).trees[0].h, h) << value;
  }
}

// Unlike a height, a position outside 0 to 1 is not clamped but gives the default place, Right,
// written {} here. Both ends of the range are valid, and the words must be in lower case.
TEST(TreeConfigParse, Place) {
  const std::pair<const char*, TreePlace> cases[] = {
      {"0.5", {TreePlaceKind::At, 0.5f}}, {"1.5", {}},  {"Left", {}}, {"-0.1", {}}, {"0", {TreePlaceKind::At, 0}},
      {"1", {TreePlaceKind::At, 1}},      {"left", {TreePlaceKind::Left, 0}},     {"right", {}}, {"nan", {}},
      {"0,5", {}},
  };
  for (const auto& [value, place] : cases) {
    EXPECT_EQ(parsed(fmt::format("tree_place={}\n", value)).trees[0].place, place) << value;
  }
}

// The older key counts only when tree_pattern is absent or not a known word, and then only the
// exact text "0" means Steady. A valid pattern such as chase wins over it.
TEST(TreeConfigParse, PatternAndTheOlderTwinkleKey) {
  const std::pair<const char*, LightPattern> cases[] = {
      {"tree_twinkle=0\n", LightPattern::Steady},
      {"", LightPattern::Twinkle},
      {"tree_pattern=sparkle\ntree_twinkle=1\n", LightPattern::Twinkle},
      {"tree_pattern=sparkle\ntree_twinkle=0\n", LightPattern::Steady},
      {"tree_pattern=chase\ntree_twinkle=0\n", LightPattern::Chase},
      {"tree_twinkle=00\n", LightPattern::Twinkle},
      {"tree_pattern=Breathe\n", LightPattern::Twinkle},
  };
  for (const auto& [text, pattern] : cases) EXPECT_EQ(parsed(text).trees[0].pattern, pattern) << text;
  // Each tree has its own older key.
  const TreeConfig c = parsed("tree_count=2\ntree_twinkle=0\ntree2_twinkle=1\n");
  EXPECT_EQ(c.trees[0].pattern, LightPattern::Steady);
  EXPECT_EQ(c.trees[1].pattern, LightPattern::Twinkle);
}

TEST(TreeConfigParse, WordsAreExact) {
  const TreeConfig c = parsed(
      "tree_needles=Gold\ntree_style=storybook\ntree_lights=icy\ntree_ornaments=none\ntree_garland=pearls\n"
      "tree_topper=angel\n");
  // "Gold" with a capital is not a known word, so the needles stay at their default while the keys
  // after it are still read.
  EXPECT_EQ(c.trees[0].needles, Needles::Pine);
  EXPECT_EQ(c.trees[0].style, TreeStyle::Storybook);
  EXPECT_EQ(c.trees[0].lights, Lights::Icy);
  EXPECT_EQ(c.trees[0].ornaments, Ornaments::None);
  EXPECT_EQ(c.trees[0].garland, Garland::Pearls);
  EXPECT_EQ(c.trees[0].topper, Topper::Angel);
}

TEST(TreeConfigParse, OnFlagIsSharedAndOnlyExactlyOne) {
  EXPECT_TRUE(parsed("tree=1\n").trees[0].on);
  for (const char* v : {"0", "true", "01", "yes"}) EXPECT_FALSE(parsed(fmt::format("tree={}\n", v)).trees[0].on) << v;
  const TreeConfig c = parsed("tree=1\ntree_count=3\n");
  for (const TreeSpec& t : c.trees) EXPECT_TRUE(t.on);
}

TEST(TreeConfigParse, BadValueLogsOneLineAndKeepsTheOthers) {
  // The log is written below this folder, so it has to exist before the first parse that may log.
  test::ScopedDataDir dir;
  const TreeConfig good = parsed("tree=1\ntree_count=2\ntree2_h=0.4\ntree2_style=nordic\ntree2_place=left\n");
  const TreeConfig c = parsed("tree=1\ntree_count=2\ntree2_h=0,4\ntree2_style=nordic\ntree2_place=left\n");
  EXPECT_EQ(c.trees[1].h, 0.26f);
  EXPECT_EQ(c.trees[1].style, TreeStyle::Nordic);
  EXPECT_EQ(c.trees[1].place.kind, TreePlaceKind::Left);
  EXPECT_EQ(c.trees[0], good.trees[0]);
  const std::string log = test::read_all(dir.base() / "Korvel" / "korvel.log");
  EXPECT_NE(log.find("tree: bad value \"0,4\" for tree2_h, using 0.26"), std::string::npos) << log;
  // Both parses above write to this log, so a single line also shows that the good text logged
  // nothing.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

TEST(TreeConfigParse, AClampedHeightOrCountSaysSo) {
  // The second member is the expected log line, or nullptr for none. The limits themselves, 0.6,
  // 0.12 and 4, are not clamped and so stay silent.
  const std::pair<const char*, const char*> cases[] = {
      {"tree_h=5\n", "tree: bad value \"5\" for tree_h, using 0.6"},
      {"tree_h=0.01\n", "tree: bad value \"0.01\" for tree_h, using 0.12"},
      {"tree_count=2\ntree2_h=-0.3\n", "tree: bad value \"-0.3\" for tree2_h, using 0.12"},
      {"tree_count=7\n", "tree: bad value \"7\" for tree_count, using 4"},
      {"tree_h=0.6\ntree_count=4\n", nullptr},
      {"tree_h=0.12\n", nullptr},
  };
  for (const auto& [text, line] : cases) {
    // A new folder for each case, so that lines logged by the case before are not counted.
    const test::ScopedDataDir dir;
    (void)parsed(text);
    EXPECT_EQ(test::log_texts(), line ? std::vector<std::string>{line} : std::vector<std::string>{}) << text;
  }
}

// The text is the shortest decimal that reads back as the same float, never with an exponent: 1e-7
// is written out in full.
TEST(TreeConfigText, FloatsAreShortestPlainDecimals) {
  EXPECT_EQ(tree_float_text(0.26f), "0.26");
  EXPECT_EQ(tree_float_text(0.12f), "0.12");
  EXPECT_EQ(tree_float_text(1.0f), "1");
  EXPECT_EQ(tree_float_text(0.0f), "0");
  EXPECT_EQ(tree_float_text(1e-7f), "0.0000001");
  // This is not the form used in settings.txt, where the same place is saved as a bare 0.5 and
  // Left as left.
  EXPECT_EQ(tree_place_text({TreePlaceKind::At, 0.5f}), "At(0.5)");
  EXPECT_EQ(tree_place_text({TreePlaceKind::Left, 0}), "Left");
}

TEST(TreeConfigSave, LineHandling) {
  // Every tree key here must go, including those of trees 3 and 4, the older twinkle keys and the
  // blank lines. The foreign keys and the line without an equals sign must stay, in their old
  // order.
  const std::string old =
      "snow=icy\n\n  \ntree_count=3\ntree_twinkle=1\ntree3_h=0.5\ntree4_topper=angel\nlang=de\n"
      "tree2_twinkle=0\nno equals\ntree_order=1,2,3\ntree_h=0.3\n";
  TreeConfig one;
  // A single tree is saved without tree_count and tree_order, since their absence already means
  // one tree.
  EXPECT_EQ(save_trees(old, one),
            "snow=icy\nlang=de\nno equals\n"
            "tree=0\ntree_h=0.26\ntree_place=right\ntree_style=fir\ntree_needles=pine\ntree_lights=warm\n"
            "tree_pattern=twinkle\ntree_ornaments=baubles\ntree_garland=none\ntree_topper=star\n");

  TreeConfig two;
  two.trees = {TreeSpec{}, TreeSpec{}};
  // The text has only one on flag for all trees, so both must agree for the configuration to
  // survive a save.
  two.trees[0].on = two.trees[1].on = true;
  two.trees[1].place = {TreePlaceKind::At, 0.25f};
  two.trees[1].style = TreeStyle::Nordic;
  two.order = {1, 0};
  // The flag appears once, as tree=1, and there is no key for it on the second tree. The
  // zero-based order {1, 0} is written as 2,1.
  EXPECT_EQ(save_trees("", two),
            "tree=1\ntree_h=0.26\ntree_place=right\ntree_style=fir\ntree_needles=pine\ntree_lights=warm\n"
            "tree_pattern=twinkle\ntree_ornaments=baubles\ntree_garland=none\ntree_topper=star\n"
            "tree2_h=0.26\ntree2_place=0.25\ntree2_style=nordic\ntree2_needles=pine\ntree2_lights=warm\n"
            "tree2_pattern=twinkle\ntree2_ornaments=baubles\ntree2_garland=none\ntree2_topper=star\n"
            "tree_count=2\ntree_order=2,1\n");
}

TEST(TreeConfigSave, TwoTreesAfterThreeDropEveryKeyOfTheThird) {
  TreeConfig three;
  three.trees.assign(3, TreeSpec{});
  three.order = {0, 1, 2};
  TreeConfig two;
  two.trees.assign(2, TreeSpec{});
  two.order = {0, 1};
  // The inner save writes keys for three trees, the outer one then has to clear them when saving
  // two.
  const std::string text = save_trees(save_trees("a=1\n", three), two);
  EXPECT_EQ(text.find("tree3_"), std::string::npos) << text;
  EXPECT_EQ(parse_tree_text(text), two);
  // rfind with position 0 can only match at the start, so this asks whether the text begins with
  // the foreign key.
  EXPECT_EQ(text.rfind("a=1\n", 0), 0u);
}

// The on flag comes from the caller because all trees of a configuration share it; drawn for each
// tree, it could not survive a save.
TreeSpec random_spec(std::mt19937& rng, bool on) {
  const auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  // Any float of the valid range, not only round decimals.
  const auto in_range = [&rng](float lo, float hi) {
    // Floats that are not negative sort in the same order as their bit patterns, so a uniform draw
    // between the two patterns can hit every float from lo to hi. It needs 0 <= lo <= hi. For 0 to
    // 1 about half of the results lie below 2^-63, just the values a careless formatter would
    // write with an exponent.
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::memcpy(&a, &lo, 4);
    std::memcpy(&b, &hi, 4);
    const std::uint32_t bits = std::uniform_int_distribution<std::uint32_t>(a, b)(rng);
    float f = 0;
    std::memcpy(&f, &bits, 4);
    return f;
  };
  TreeSpec s;
  s.on = on;
  s.h = in_range(0.12f, 0.6f);
  switch (pick(3)) {
    case 0: s.place = {TreePlaceKind::Left, 0}; break;
    case 1: s.place = {TreePlaceKind::Right, 0}; break;
    // One draw in five takes exactly 0 or 1, as the range draw would almost never hit its ends.
    default: s.place = {TreePlaceKind::At, pick(5) == 0 ? static_cast<float>(pick(2)) : in_range(0.0f, 1.0f)}; break;
  }
  // The counts of enumerators are written out here: a value added to one of these enums is not
  // tested until its number is raised.
  s.style = static_cast<TreeStyle>(pick(3));
  s.needles = static_cast<Needles>(pick(4));
  s.lights = static_cast<Lights>(pick(4));
  s.pattern = static_cast<LightPattern>(pick(4));
  s.ornaments = static_cast<Ornaments>(pick(4));
  s.garland = static_cast<Garland>(pick(4));
  s.topper = static_cast<Topper>(pick(4));
  return s;
}

// A height or place value written with an exponent.
bool has_exponent(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    const std::size_t eq = line.find('=');
    const std::string key = line.substr(0, eq);
    const bool number_key = key.ends_with("_h") || key.ends_with("_place");
    // The search starts at the equals sign because the keys contain an e themselves, and the word
    // left is excluded for the same reason.
    if (number_key && line.find_first_of("eE", eq) != std::string::npos && !line.ends_with("=left") &&
        !line.ends_with("=right")) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

TEST(TreeConfigSave, AnyConfigurationSurvivesSaveAndReload) {
  // The fixed seed makes a failing round come back in the next run.
  std::mt19937 rng(20261215);
  std::string text = "snow=icy\ntree_twinkle=0\n";
  for (int round = 0; round < 400; ++round) {
    TreeConfig c;
    const bool on = rng() % 2 == 0;
    const std::size_t n = 1 + rng() % MAX_TREES;
    // A new TreeConfig already holds one default tree, which would otherwise come on top of the n
    // drawn ones.
    c.trees.clear();
    for (std::size_t i = 0; i < n; ++i) c.trees.push_back(random_spec(rng, on));
    c.order.resize(n);
    for (std::size_t i = 0; i < n; ++i) c.order[i] = i;
    std::shuffle(c.order.begin(), c.order.end(), rng);
    // Each round saves over the text of the round before, so a key left behind by a larger
    // configuration would show up in a later comparison.
    text = save_trees(text, c);
    ASSERT_EQ(parse_tree_text(text), c) << text;
    EXPECT_FALSE(has_exponent(text)) << text;
  }
  EXPECT_EQ(text.rfind("snow=icy\n", 0), 0u);
  // The first save has to remove the older key, or it would linger in the text.
  EXPECT_EQ(text.find("tree_twinkle"), std::string::npos);
}

TEST(TreeConfigEdit, CurrentTreeAddAndRemove) {
  TreeConfig c;
  c.trees.assign(3, TreeSpec{});
  // The last entry is the current tree, so the edit below must reach trees[1].
  c.order = {2, 0, 1};
  TreeSpec edited;
  edited.on = true;
  edited.style = TreeStyle::Storybook;
  set_current_tree(c, edited);
  EXPECT_EQ(c.trees[1], edited);
  EXPECT_EQ(c.order, (std::vector<std::size_t>{2, 0, 1}));
  // The edit sets on for its own tree only, but the flag is shared and so carries over to the
  // others.
  for (const TreeSpec& t : c.trees) EXPECT_TRUE(t.on);

  make_current_tree(c, 2);
  // Making a tree current moves its index to the end: {2, 0, 1} becomes {0, 1, 2}.
  EXPECT_EQ(c.order, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(add_tree(c, TreeSpec{}), std::optional<std::size_t>(3));
  EXPECT_EQ(c.order.back(), 3u);
  // Four trees are the maximum, so a fifth is refused.
  EXPECT_EQ(add_tree(c, TreeSpec{}), std::nullopt);

  ASSERT_TRUE(remove_tree(c, 1));
  EXPECT_EQ(c.trees.size(), 3u);
  // Removing tree 1 from {0, 1, 2, 3} leaves {0, 2, 3}, and the indices above 1 then move down by
  // one to match the shortened list.
  EXPECT_EQ(c.order, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(std::count(c.trees.begin(), c.trees.end(), edited), 0);
  TreeConfig single;
  // The last remaining tree cannot be removed.
  EXPECT_FALSE(remove_tree(single, 0));
}

// The shared slots are process-wide: each test starts from a configuration it sets itself.
class SharedTrees : public ::testing::Test {
 protected:
  void SetUp() override {
    set_config(TreeConfig{});
    // A change left pending by an earlier test would otherwise be taken for one made by this test.
    take_pending_trees();
  }

  static void set_config(const TreeConfig& c) {
    TreesGuard g;
    g.config() = c;
  }

  // As a member it is constructed before SetUp runs, so even the first access to the shared
  // configuration happens with the temporary folder in place.
  test::ScopedDataDir dir_;
};

TEST_F(SharedTrees, StoreWritesTheFileAndFillsPending) {
  // The older twinkle key must have no effect: the configuration in memory was already set by
  // SetUp, and saving it drops the key from the file.
  test::write_all(settings_path(), "snow=icy\ntree_twinkle=0\n");
  {
    TreesGuard g;
    const auto added = add_tree(g.config(), TreeSpec{});
    // store gets the index of the new tree, which comes back below as grow_in.
    g.store(added);
  }
  TreeConfig want;
  want.trees.assign(2, TreeSpec{});
  want.order = {0, 1};
  EXPECT_EQ(parse_trees(), want);
  EXPECT_EQ(settings_get("snow"), "icy");
  EXPECT_EQ(load_trees(), want);
  const auto pending = take_pending_trees();
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->config, want);
  EXPECT_EQ(pending->grow_in, std::optional<std::size_t>(1));
  // Taking the pending change empties the slot, so a second call finds nothing.
  EXPECT_FALSE(take_pending_trees());
}

TEST_F(SharedTrees, FailedSaveKeepsTheChangeForThisRunAndLogs) {
  // A folder in place of settings.txt cannot be read as a file: nothing is written.
  std::filesystem::create_directories(settings_path());
  {
    TreesGuard g;
    g.config().trees[0].h = 0.5f;
    g.store(std::nullopt);
  }
  // The edit stays in memory although it never reached the file.
  EXPECT_EQ(load_trees().trees[0].h, 0.5f);
  const auto pending = take_pending_trees();
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->config.trees[0].h, 0.5f);
  EXPECT_NE(test::read_all(dir_.base() / "Korvel" / "korvel.log").find("settings:"), std::string::npos);
}

// Whether the trees are on is known without waiting for TREES, also to the thread that holds it.
TEST_F(SharedTrees, TreesOnIsReadWithoutTakingTheLock) {
  EXPECT_FALSE(trees_on());
  TreeConfig on;
  on.trees[0].on = true;
  set_config(on);
  EXPECT_TRUE(trees_on());
  {
    TreesGuard g;
    EXPECT_TRUE(this_thread_holds_trees());
    g.config().trees[0].on = false;
    // The thread that holds the guard already sees its own edit, before the guard is released.
    EXPECT_FALSE(trees_on());
  }
  EXPECT_FALSE(this_thread_holds_trees());
  EXPECT_FALSE(trees_on());
}

TEST_F(SharedTrees, TreesThatCouldNotBeReadAreNeverSavedOverTheFile) {
  // settings.txt held when the trees were first read once gave the default tree, and the next
  // tree edit wrote it over the user's trees.
  const std::string saved = "tree=1\ntree_h=0.4\ntree2_style=nordic\ntree_count=2\ntree_order=2,1\n";
  {
    // An empty slot makes the next TreesGuard read the file, as at the first use in a process. The
    // lock is taken directly here because a TreesGuard would fill the slot itself.
    std::lock_guard lock(TREES.lock);
    TREES.config.reset();
  }
  std::filesystem::create_directories(settings_path() / "held");  // there, but it cannot be read
  {
    TreesGuard g;
    // A failed read gives the default tree to work with, but it is remembered as not read, and
    // that is what blocks the store below.
    EXPECT_EQ(g.config(), TreeConfig{});
    g.config().trees[0].style = TreeStyle::Nordic;
    g.store(std::nullopt);
  }
  EXPECT_TRUE(test::has_log_line("tree: settings.txt cannot be read, the default tree stands and is not saved until it can"));
  EXPECT_TRUE(test::has_log_line("tree: settings.txt was not read, trees not saved"));
  ASSERT_TRUE(take_pending_trees());  // the change still shows in this run

  // The folder is not empty, so it needs remove_all before a file can take its path.
  std::filesystem::remove_all(settings_path());
  test::write_all(settings_path(), saved);
  // The next user reads the file again and finds the saved trees, on the desktop too.
  const TreeConfig loaded = load_trees();
  // The saved trees replace the Nordic edit made while the file could not be read.
  ASSERT_EQ(loaded.trees.size(), 2u);
  EXPECT_EQ(loaded.trees[0].h, 0.4f);
  EXPECT_EQ(loaded.trees[1].style, TreeStyle::Nordic);
  // This pending change comes from the load itself; no store was called since the last one was
  // taken.
  const auto pending = take_pending_trees();
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->config, loaded);
  EXPECT_TRUE(test::has_log_line("tree: settings.txt can be read again, showing the saved trees"));
  // The text is unchanged to the byte. A save would have written out all the keys of both trees.
  EXPECT_EQ(test::read_all(settings_path()), saved);
  // From now on a change is saved.
  {
    TreesGuard g;
    g.config().trees[0].h = 0.5f;
    g.store(std::nullopt);
  }
  EXPECT_EQ(parse_trees()->trees[0].h, 0.5f);
  EXPECT_EQ(parse_trees()->trees[1].style, TreeStyle::Nordic);
}

TEST_F(SharedTrees, PickedAndDroppedTreesAreStored) {
  TreeConfig c;
  c.trees.assign(3, TreeSpec{});
  for (TreeSpec& t : c.trees) t.on = true;
  c.order = {0, 1, 2};
  set_config(c);

  EXPECT_TRUE(store_picked_tree(0));
  // Picking tree 0 makes it current by moving it to the end of the order; the trees themselves
  // keep their indices.
  EXPECT_EQ(load_trees().order, (std::vector<std::size_t>{1, 2, 0}));
  EXPECT_EQ(parse_trees()->order, (std::vector<std::size_t>{1, 2, 0}));
  ASSERT_TRUE(take_pending_trees());

  TreeSpec dropped = c.trees[1];
  dropped.place = {TreePlaceKind::At, 0.3f};
  dropped.h = 0.4f;
  dropped.style = TreeStyle::Nordic;  // only the place and the size are the drop's
  EXPECT_TRUE(store_dropped_tree(1, dropped));
  const TreeSpec stored = load_trees().trees[1];
  EXPECT_EQ(stored.place, dropped.place);
  EXPECT_EQ(stored.h, 0.4f);
  // The style of the dropped copy is ignored, so an edit made elsewhere during a drag would not be
  // undone by the drop.
  EXPECT_EQ(stored.style, TreeStyle::Fir);
  EXPECT_EQ(parse_trees()->trees[1], stored);
  ASSERT_TRUE(take_pending_trees());

  // An index the configuration no longer has changes nothing.
  EXPECT_FALSE(store_dropped_tree(3, dropped));
  EXPECT_FALSE(store_picked_tree(5));
  // Refused calls must not leave a pending change either.
  EXPECT_FALSE(take_pending_trees());
}

TEST_F(SharedTrees, TwoThreadsEditingAndReadingKeepTheLockOrder) {
  // As a constexpr it can be used in both lambdas without being captured.
  constexpr int ROUNDS = 150;
  TreeConfig start;
  start.trees.assign(2, TreeSpec{});
  start.trees[0].on = start.trees[1].on = true;
  start.order = {0, 1};
  set_config(start);

  // One thread moves tree 1 and reads; the other edits tree 2, asks whether the trees are on
  // while holding TREES, and writes another key under SETTINGS_LOCK alone.
  std::thread mover([] {
    for (int i = 0; i < ROUNDS; ++i) {
      {
        TreesGuard g;
        // The place runs from 0 to 149 / 150, which stays within the valid range.
        g.config().trees[0].place = {TreePlaceKind::At, static_cast<float>(i) / ROUNDS};
        g.store(std::nullopt);
      }
      const TreeConfig copy = load_trees();
      EXPECT_EQ(copy.trees.size(), 2u);
      take_pending_trees();
      EXPECT_TRUE(trees_on());
    }
  });
  std::thread editor([] {
    for (int i = 0; i < ROUNDS; ++i) {
      {
        TreesGuard g;
        // The copy is read, changed and written back under one guard, so the other thread cannot
        // change the trees in between and have its edit overwritten.
        TreeSpec s = g.config().trees[1];
        s.h = 0.12f + 0.001f * static_cast<float>(i);
        // set_current_tree writes to the last tree in the order, so tree 2 has to be made current
        // first.
        make_current_tree(g.config(), 1);
        set_current_tree(g.config(), s);
        EXPECT_TRUE(trees_on());
        g.store(std::nullopt);
      }
      // This writes another key to the same file, and the tree keys stored by either thread must
      // survive it.
      settings_set("snow", i % 2 ? "icy" : "fresh");
    }
  });
  mover.join();
  editor.join();

  const TreeConfig final_config = load_trees();
  // Only the editor changes this height, so its last round must stand: 0.12 + 0.149 = 0.269, below
  // the 0.6 limit.
  EXPECT_EQ(final_config.trees[1].h, 0.12f + 0.001f * (ROUNDS - 1));
  // Whichever thread stored last, the file and the memory must agree, with neither thread's edit
  // lost.
  EXPECT_EQ(parse_trees(), final_config);
}

}  // namespace
}  // namespace korvel
