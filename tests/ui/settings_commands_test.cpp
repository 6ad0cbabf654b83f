#include "ui/settings_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <memory>
#include <string>
#include <vector>

#include "core/settings.h"
#include "tree/tree_config.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"
#include "ui/settings_controls.h"
#include "ui/settings_state.h"
#include "weather/weather_state.h"
#include "ui/shell_state.h"
#include "ui/tree_edit.h"
#include "ui/ui_flags.h"
#include "update/update_hub.h"

namespace korvel {
namespace {

using C = SettingsControl;

// Records what the window's side of a command was asked to do.
struct FakeWindow {
  int asked = 0;
  bool answer = false;
  std::vector<std::string> wallpapers;
  bool autostart = false;
  bool autostart_sticks = true;  // false: the registry refuses the change
  std::string city_box;
  int focus_city = 0;
  int closed = 0;
  int checks = 0;
  UpdateLine update;
  std::uint16_t system_langid = 0x0409;
};
// The window's side as the commands see it, recording into the FakeWindow.
struct FakeEffects final : SettingsEffects {
  explicit FakeEffects(FakeWindow& w) : w(w) {}
  bool ask_restart() override { return ++w.asked, w.answer; }
  void start_wallpaper(std::string_view name) override { w.wallpapers.emplace_back(name); }
  void set_autostart(bool on) override {
    if (w.autostart_sticks) w.autostart = on;
  }
  bool autostart_enabled() override { return w.autostart; }
  std::string city_text() override { return w.city_box; }
  void focus_city() override { ++w.focus_city; }
  void close_window() override { ++w.closed; }
  std::uint16_t system_langid() override { return w.system_langid; }
  UpdateLine update_status(const UpdateHub&) override { return w.update; }
  void request_update_check(UpdateHub&) override { ++w.checks; }
  FakeWindow& w;
};

// Counts the tree menu requests posted to the tray window.
struct CountingPoster final : TrayPoster {
  bool post(std::uintptr_t, std::uint32_t) override { return ++posts > 0; }
  int posts = 0;
};

CommandRead read(C id, std::uint16_t code, bool checked = false, std::int32_t selection = 0) {
  CommandRead r;
  r.id = id_of(id);
  r.code = code;
  r.checked = checked;
  r.selection = selection;
  return r;
}

class SettingsCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    SNOW_OVER_FULLSCREEN = false;
    SNOW_OVER_MAXIMIZED = false;
    LANGUAGE_RESTART = false;
    // Each case starts from the weather and the update as a new run has them.
    weather_ = std::make_unique<WeatherHub>();
    update_ = std::make_unique<UpdateHub>();
    test::write_all(settings_path(), "lang=en\n");
  }
  bool run(const CommandRead& r) {
    FakeEffects effects(window_);
    return carry_out_settings_command(plan_settings_command(r), r, flags_, *weather_, *update_, choices_, effects, tray_);
  }
  std::string settings() const { return test::read_all(settings_path()); }

  test::ScopedDataDir dir_;
  UiFlags flags_;
  std::unique_ptr<WeatherHub> weather_;
  std::unique_ptr<UpdateHub> update_;
  SettingsChoices choices_;
  FakeWindow window_;
  CountingPoster tray_;
};

constexpr std::uint16_t CLICK = NOTIFY_BN_CLICKED;

struct CommandCase {
  CommandRead read;
  const char* settings_after;  // after "lang=en\n"; null: the whole file as it stands
  std::vector<std::string> log;
  bool refresh;
};

TEST_F(SettingsCommands, EachCommandWritesItsKeysAndLines) {
  const CommandCase cases[] = {
      {read(C::Snowing, CLICK, false), "snowing=0\nintensity=1\nsnow=fresh\nshy=share\nshy_snow=1\n",
       {"settings: snowing=false"}, true},
      {read(C::Heavy, CLICK), "auto=0\nplace=here\ncity=\ncity.found=\nsnowing=1\nintensity=2\nsnow=fresh\nshy=share\nshy_snow=1\n",
       {"settings: amount=heavy"}, true},
      {read(C::Auto, CLICK), "auto=1\nplace=here\ncity=\ncity.found=\n", {"weather: auto on", "settings: amount=auto"},
       true},
      {read(C::SnowType, NOTIFY_CBN_SELCHANGE, false, 3),
       "snowing=1\nintensity=1\nsnow=wet_sticky\nshy=share\nshy_snow=1\n", {"settings: snow=wet_sticky"}, true},
      {read(C::SnowType, NOTIFY_CBN_SELCHANGE, false, 9), "snowing=1\nintensity=1\nsnow=icy\nshy=share\nshy_snow=1\n",
       {"settings: snow=icy"}, true},
      {read(C::Where, NOTIFY_CBN_SELENDOK, false, 1), "auto=0\nplace=city\ncity=\ncity.found=\n",
       {"weather: place=city", "settings: weather place=city"}, true},
      // The place it has already: nothing is chosen.
      {read(C::Where, NOTIFY_CBN_SELENDOK, false, -1), "", {}, true},
      {read(C::Fullscreen, CLICK, true), "fullscreen=snow\n", {"setting: snow over full-screen apps = true"}, true},
      {read(C::Maximized, CLICK, false), "maximized=pause\n", {"setting: snow over maximized windows = false"}, true},
      {read(C::Clear, CLICK), "", {"settings: clear all snow"}, true},
      {read(C::Cpu, CLICK), "", {"settings: renderer toggled"}, true},
      {read(C::Reports, CLICK, false), "reports=0\n", {"settings: crash reports toggled (applies at next launch)"},
       true},
      {read(C::Updates, CLICK, false), "updates=0\n", {"settings: check for updates automatically=false"}, true},
      {read(C::Autostart, CLICK, true), "", {"settings: start with windows=true"}, true},
      {read(C::UpdateButton, CLICK), "", {"settings: check for updates now"}, true},
      // Other notifications of these controls, and unknown ids, do nothing at all.
      {read(C::SnowType, NOTIFY_CBN_SELENDOK, false, 3), "", {}, false},
      {read(C::Fullscreen, 5, true), "", {}, false},
      {read(C::City, NOTIFY_EN_CHANGE), "", {}, false},
      {read(static_cast<C>(777), CLICK), "", {}, false},
      // Enter outside the city box only refreshes; Esc closes without a refresh or a line.
      {read(C::Ok, 0), "", {}, true},
      {read(C::Cancel, 0), "", {}, false},
  };
  for (const CommandCase& c : cases) {
    test::ScopedDataDir own;
    SetUp();
    flags_ = UiFlags{};
    EXPECT_EQ(run(c.read), c.refresh) << c.read.id;
    EXPECT_EQ(settings(), std::string("lang=en\n") + c.settings_after) << c.read.id;
    EXPECT_EQ(test::log_texts(), c.log) << c.read.id;
  }
}

TEST_F(SettingsCommands, AutoLeavesTheAmountAndAnAmountTurnsAutoOff) {
  test::write_all(settings_path(), "intensity=3\nlang=en\n");
  weather_->choice.auto_on = false;
  flags_.intensity = AmountLevel::Blizzard;
  run(read(C::Auto, CLICK));
  EXPECT_TRUE(weather_->choice.auto_on);
  EXPECT_EQ(flags_.intensity, AmountLevel::Blizzard);
  EXPECT_EQ(settings_get("intensity"), "3");
  run(read(C::Light, CLICK));
  EXPECT_FALSE(weather_->choice.auto_on);
  EXPECT_EQ(flags_.intensity, AmountLevel::Light);
  EXPECT_EQ(settings_get("intensity"), "0");
}

TEST_F(SettingsCommands, FlagsAndChoices) {
  run(read(C::Fullscreen, CLICK, true));
  EXPECT_TRUE(SNOW_OVER_FULLSCREEN);
  run(read(C::Clear, CLICK));
  EXPECT_TRUE(flags_.clear_requested);
  run(read(C::Cpu, CLICK));
  EXPECT_TRUE(flags_.renderer_toggle_requested);
  run(read(C::Updates, CLICK, false));
  EXPECT_FALSE(choices_.updates);
  run(read(C::Where, NOTIFY_CBN_SELENDOK, false, 1));
  EXPECT_TRUE(weather_->choice.place_is_city);
  EXPECT_EQ(window_.focus_city, 1);
  // The registry's answer is what the box shows.
  window_.autostart_sticks = false;
  run(read(C::Autostart, CLICK, true));
  EXPECT_FALSE(choices_.autostart);
  EXPECT_EQ(test::log_texts().back(), "settings: start with windows=false");
  // Esc closes the window.
  run(read(C::Cancel, 0));
  EXPECT_EQ(window_.closed, 1);
}

TEST_F(SettingsCommands, AFailedSaveLeavesTheStoredChoice) {
  // A folder in place of the file: it is there but cannot be read, so no writer may replace it.
  std::filesystem::remove(settings_path());
  std::filesystem::create_directories(settings_path() / "inside");
  run(read(C::Fullscreen, CLICK, true));
  run(read(C::Reports, CLICK, false));
  EXPECT_FALSE(SNOW_OVER_FULLSCREEN);
  EXPECT_TRUE(choices_.reports);
  EXPECT_TRUE(std::filesystem::is_directory(settings_path() / "inside"));
  // A line that is not UTF-8 costs that line alone: the choice is stored beside it.
  std::filesystem::remove_all(settings_path());
  test::write_all(settings_path(), "lang=en\ncity=\xff\n");
  run(read(C::Fullscreen, CLICK, true));
  EXPECT_TRUE(SNOW_OVER_FULLSCREEN);
  EXPECT_EQ(settings(), "lang=en\ncity=\xff\nfullscreen=snow\n");
}

TEST_F(SettingsCommands, TheCityAndItsSearch) {
  // Find with an empty box: the city place, no search.
  window_.city_box = "  ";
  run(read(C::CityFind, CLICK));
  EXPECT_TRUE(weather_->choice.place_is_city);
  EXPECT_FALSE(weather_view(*weather_).report.searching);
  EXPECT_EQ(test::log_texts(), (std::vector<std::string>{"settings: weather city find"}));
  // A new city starts a search; a line break pasted into the box is dropped, not stored.
  window_.city_box = " Lviv\n";
  run(read(C::CityFind, CLICK));
  EXPECT_EQ(weather_->choice.city, "Lviv");
  EXPECT_TRUE(weather_view(*weather_).report.searching);
  EXPECT_TRUE(weather_->search_asked);
  EXPECT_EQ(settings(), "lang=en\nauto=0\nplace=city\ncity=Lviv\ncity.found=\n");
  // Enter in the box finds the same city again: no "city changed", still a search.
  weather_->search_asked = false;
  CommandRead enter = read(C::Ok, 0);
  enter.city_focused = true;
  run(enter);
  EXPECT_TRUE(weather_->search_asked);
  const std::vector<std::string> lines = test::log_texts();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "weather: city changed"), 1);
  // Typing in the box changes nothing but the refresh.
  CommandRead typing = read(C::City, NOTIFY_EN_CHANGE);
  typing.city_focused = true;
  EXPECT_TRUE(run(typing));
  EXPECT_EQ(weather_->choice.city, "Lviv");
}

TEST_F(SettingsCommands, Language) {
  // The language the program shows already: stored, nothing asked.
  run(read(C::Language, NOTIFY_CBN_SELENDOK, false, 1));
  EXPECT_EQ(settings_get("lang"), "en");
  EXPECT_EQ(window_.asked, 0);
  run(read(C::Language, NOTIFY_CBN_SELENDOK, false, 0));  // system, which maps to English here
  EXPECT_EQ(settings_get("lang"), "system");
  EXPECT_EQ(choices_.lang, std::nullopt);
  EXPECT_EQ(window_.asked, 0);
  // Another language asks; Later keeps running.
  run(read(C::Language, NOTIFY_CBN_SELENDOK, false, 6));
  EXPECT_EQ(settings_get("lang"), "ja");
  EXPECT_EQ(choices_.lang, Lang::Ja);
  EXPECT_EQ(window_.asked, 1);
  EXPECT_FALSE(flags_.quit);
  // Restart: the flag for the shutdown and the quit.
  window_.answer = true;
  window_.system_langid = 0x0422;  // Ukrainian Windows
  run(read(C::Language, NOTIFY_CBN_SELENDOK, false, 0));
  EXPECT_EQ(window_.asked, 2);
  EXPECT_TRUE(LANGUAGE_RESTART);
  EXPECT_TRUE(flags_.quit);
  EXPECT_EQ(test::log_texts(),
            (std::vector<std::string>{"settings: language=en", "settings: language=system", "settings: language=ja",
                                      "settings: language=system", "settings: restarting for the language"}));
}

TEST_F(SettingsCommands, WallpaperAndUpdateButton) {
  choices_.wallpaper = 2;
  run(read(C::Wallpaper, NOTIFY_CBN_SELENDOK, false, 2));
  EXPECT_TRUE(window_.wallpapers.empty());
  run(read(C::Wallpaper, NOTIFY_CBN_SELENDOK, false, 9));
  run(read(C::Wallpaper, NOTIFY_CBN_SELENDOK, false, 0));
  EXPECT_EQ(window_.wallpapers, (std::vector<std::string>{"winter-meadow", ""}));
  EXPECT_EQ(choices_.wallpaper, 0u);
  // Restart to update never asks for a check.
  window_.update = {UpdateState::Ready, "1.3.0"};
  run(read(C::UpdateButton, CLICK));
  EXPECT_TRUE(update_->restart_to_update);
  EXPECT_EQ(window_.checks, 0);
  EXPECT_EQ(test::log_texts().back(), "settings: restart to update");
  window_.update = {UpdateState::Available, "1.3.0"};
  run(read(C::UpdateButton, CLICK));
  EXPECT_EQ(window_.checks, 1);
}

TEST(TreePageEdit, EachControlChangesItsOneField) {
  TreeSpec start;
  start.on = true;
  start.place = {TreePlaceKind::At, 0.4f};
  start.h = 0.3f;
  struct Case {
    C id;
    std::uint16_t code;
    bool checked;
    std::int32_t selection;
    void (*want)(TreeSpec&);  // null: the control changes nothing
  };
  const std::uint16_t SEL = NOTIFY_CBN_SELCHANGE;
  const Case cases[] = {
      {C::TreeOn, CLICK, false, 0, [](TreeSpec& s) { s.on = false; }},
      {C::Small, CLICK, false, 0, [](TreeSpec& s) { s.h = 0.18f; }},
      {C::MediumSize, CLICK, false, 0, [](TreeSpec& s) { s.h = 0.26f; }},
      {C::Large, CLICK, false, 0, [](TreeSpec& s) { s.h = 0.36f; }},
      {C::CustomSize, CLICK, true, 0, nullptr},
      // The place list waits: closed or left for another control, it takes a corner.
      {C::Place, NOTIFY_CBN_CLOSEUP, false, 0, [](TreeSpec& s) { s.place = {TreePlaceKind::Left, 0}; }},
      {C::Place, NOTIFY_CBN_KILLFOCUS, false, 1, [](TreeSpec& s) { s.place = {TreePlaceKind::Right, 0}; }},
      {C::Place, NOTIFY_CBN_SELENDOK, false, 1, [](TreeSpec& s) { s.place = {TreePlaceKind::Right, 0}; }},
      {C::Place, NOTIFY_CBN_CLOSEUP, false, 2, nullptr},  // the custom item keeps the dragged place
      {C::Place, SEL, false, 0, nullptr},                  // a step of the arrow keys
      {C::Style, SEL, false, 7, [](TreeSpec& s) { s.style = TreeStyle::Storybook; }},  // past the last
      {C::NeedlesList, SEL, false, 3, [](TreeSpec& s) { s.needles = Needles::Gold; }},
      {C::LightsList, SEL, false, 2, [](TreeSpec& s) { s.lights = Lights::Icy; }},
      {C::PatternList, SEL, false, 0, [](TreeSpec& s) { s.pattern = LightPattern::Steady; }},
      {C::OrnamentsList, SEL, false, 1, [](TreeSpec& s) { s.ornaments = Ornaments::Candy; }},
      {C::GarlandList, SEL, false, 300, [](TreeSpec& s) { s.garland = Garland::Pearls; }},
      {C::TopperList, SEL, false, 2, [](TreeSpec& s) { s.topper = Topper::Angel; }},
      {C::Style, NOTIFY_CBN_SELENDOK, false, 1, nullptr},  // not the list's own notification
      {C::Large, SEL, false, 0, nullptr},
      {C::EditTree, CLICK, false, 0, nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<TreeSpec> got = tree_page_edit(start, read(c.id, c.code, c.checked, c.selection));
    if (c.want == nullptr) {
      EXPECT_FALSE(got) << id_of(c.id);
      continue;
    }
    TreeSpec want = start;
    c.want(want);
    EXPECT_EQ(got, std::optional(want)) << id_of(c.id) << " item " << c.selection;
  }
}

// The Tree page on the shared configuration, with the keys it leaves in settings.txt.
class TreePageCommands : public SettingsCommands {
 protected:
  void SetUp() override {
    SettingsCommands::SetUp();
    TreeConfig two;
    two.trees = {TreeSpec{}, TreeSpec{}};
    two.trees[1].place = {TreePlaceKind::At, 0.25f};
    two.order = {0, 1};  // the second tree is edited
    for (TreeSpec& t : two.trees) t.on = true;
    {
      TreesGuard g;
      g.config() = two;
    }
    take_pending_trees();
    end_tree_edit_mode();
    HOOK_TARGET = 1;
  }
  void TearDown() override {
    HOOK_TARGET = 0;
    end_tree_edit_mode();
  }
};

TEST_F(TreePageCommands, AChangeIsSavedHandedToTheFrameAndLogged) {
  ASSERT_TRUE(run(read(C::Large, CLICK)));
  EXPECT_EQ(settings_get("tree2_h"), "0.36");
  EXPECT_EQ(test::log_texts().back(), "settings: tree on=true h=0.36 place=At(0.25) fir pine warm baubles none star pattern=twinkle");
  std::optional<PendingTrees> pending = take_pending_trees();
  ASSERT_TRUE(pending);
  EXPECT_FALSE(pending->grow_in);
  EXPECT_EQ(pending->config.trees[1].h, 0.36f);
  EXPECT_EQ(pending->config.trees[0].h, 0.26f);
  // The same choice again writes and logs again.
  const std::size_t lines = test::log_texts().size();
  ASSERT_TRUE(run(read(C::Large, CLICK)));
  EXPECT_EQ(test::log_texts().size(), lines + 1);
  EXPECT_TRUE(take_pending_trees());

  ASSERT_TRUE(run(read(C::TopperList, NOTIFY_CBN_SELCHANGE, false, 1)));
  EXPECT_EQ(settings_get("tree2_topper"), "snowflake");
  EXPECT_EQ(settings_get("lang"), "en");  // the other keys stay
  // The custom place item keeps the dragged position: the list left on it changes nothing.
  const std::size_t before_place = test::log_texts().size();
  EXPECT_FALSE(run(read(C::Place, NOTIFY_CBN_KILLFOCUS, false, 2)));
  EXPECT_EQ(load_trees().trees[1].place, (TreePlace{TreePlaceKind::At, 0.25f}));
  EXPECT_EQ(test::log_texts().size(), before_place);
  // A corner is taken once: closed and then left on it, the list chooses it again for nothing.
  ASSERT_TRUE(run(read(C::Place, NOTIFY_CBN_CLOSEUP, false, 0)));
  EXPECT_EQ(settings_get("tree2_place"), "left");
  EXPECT_FALSE(run(read(C::Place, NOTIFY_CBN_KILLFOCUS, false, 0)));
  EXPECT_EQ(test::log_texts().size(), before_place + 1);
}

TEST_F(TreePageCommands, OffAndOnAgainKeepEveryTreeAndStoreTheFlagOnce) {
  ASSERT_TRUE(run(read(C::NeedlesList, NOTIFY_CBN_SELCHANGE, false, 2)));
  const TreeConfig before = load_trees();
  ASSERT_TRUE(run(read(C::TreeOn, CLICK, false)));
  EXPECT_EQ(settings_get("tree"), "0");
  EXPECT_FALSE(settings_get("tree2"));
  for (const TreeSpec& t : load_trees().trees) EXPECT_FALSE(t.on);
  EXPECT_TRUE(test::log_texts().back().starts_with("settings: tree on=false h=0.26 place=At(0.25) fir frosted"));
  ASSERT_TRUE(run(read(C::TreeOn, CLICK, true)));
  EXPECT_EQ(load_trees(), before);
}

TEST_F(TreePageCommands, TheEditButtonAsksForTheMenuAndChangesNothing) {
  ASSERT_TRUE(run(read(C::EditTree, CLICK)));
  EXPECT_TRUE(TREE_EDIT_MODE);
  EXPECT_EQ(tray_.posts, 1);
  EXPECT_EQ(test::log_texts().back(), "settings: edit tree");
  EXPECT_FALSE(take_pending_trees());
  EXPECT_EQ(settings(), "lang=en\n");
  // The custom size and notifications a control does not act on do nothing at all.
  EXPECT_FALSE(run(read(C::CustomSize, CLICK, true)));
  EXPECT_FALSE(run(read(C::Style, NOTIFY_CBN_SELENDOK, false, 1)));
  EXPECT_FALSE(take_pending_trees());
  EXPECT_EQ(settings(), "lang=en\n");
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// Stepping through a closed waiting list with the arrow keys chooses nothing; the choice counts
// when the list is picked from dropped down, closes, is left or takes Enter, once.
TEST_F(SettingsCommands, AWaitingListCountsWhenClosedOrLeft) {
  CommandRead step = read(C::Language, NOTIFY_CBN_SELENDOK, false, 3);
  step.list_stepping = true;
  EXPECT_FALSE(run(step));
  step.code = NOTIFY_CBN_SELCHANGE;
  EXPECT_FALSE(run(step));
  EXPECT_EQ(window_.asked, 0);
  EXPECT_EQ(settings_get("lang"), "en");
  run(read(C::Language, NOTIFY_CBN_KILLFOCUS, false, 3));
  EXPECT_EQ(window_.asked, 1);
  EXPECT_EQ(settings_get("lang"), "fr");
  // Closed or left again on the same item (also while the question takes the focus): nothing.
  run(read(C::Language, NOTIFY_CBN_CLOSEUP, false, 3));
  run(read(C::Language, NOTIFY_CBN_KILLFOCUS, false, 3));
  EXPECT_EQ(window_.asked, 1);
  EXPECT_EQ(test::log_texts(), std::vector<std::string>{"settings: language=fr"});

  // The wallpaper list the same way.
  CommandRead wall = read(C::Wallpaper, NOTIFY_CBN_SELENDOK, false, 2);
  wall.list_stepping = true;
  run(wall);
  EXPECT_TRUE(window_.wallpapers.empty());
  run(read(C::Wallpaper, NOTIFY_CBN_CLOSEUP, false, 2));
  run(read(C::Wallpaper, NOTIFY_CBN_KILLFOCUS, false, 2));
  EXPECT_EQ(window_.wallpapers, std::vector<std::string>{"mountain-chalet"});

  // The weather's place the same way; a switch to another window is no leaving.
  CommandRead where = read(C::Where, NOTIFY_CBN_SELENDOK, false, 1);
  where.list_stepping = true;
  run(where);
  where.code = NOTIFY_CBN_KILLFOCUS;
  where.list_stepping = false;
  where.focus_outside = true;
  run(where);
  EXPECT_FALSE(weather_->choice.place_is_city);
  EXPECT_EQ(window_.focus_city, 0);
  where.focus_outside = false;
  run(where);
  EXPECT_TRUE(weather_->choice.place_is_city);
  EXPECT_EQ(window_.focus_city, 1);
  run(read(C::Where, NOTIFY_CBN_CLOSEUP, false, 1));
  EXPECT_EQ(window_.focus_city, 1);
  // Nor for the language.
  CommandRead away = read(C::Language, NOTIFY_CBN_KILLFOCUS, false, 4);
  away.focus_outside = true;
  run(away);
  EXPECT_EQ(settings_get("lang"), "fr");
  EXPECT_EQ(window_.asked, 1);
  EXPECT_EQ(test::log_texts(), (std::vector<std::string>{"settings: language=fr", "weather: place=city",
                                                         "settings: weather place=city"}));
  for (const C id : {C::Language, C::Wallpaper, C::Where, C::Place}) EXPECT_TRUE(list_choice_waits(id_of(id)));
  for (const C id : {C::SnowType, C::Style, C::TopperList}) EXPECT_FALSE(list_choice_waits(id_of(id)));
}

TEST_F(SettingsCommands, LeavingTheCityBoxWithATypedCityLooksItUp) {
  window_.city_box = " Lviv ";
  CommandRead leave = read(C::City, NOTIFY_EN_KILLFOCUS);
  EXPECT_FALSE(run(leave));  // nothing typed
  EXPECT_EQ(weather_->choice.city, "");
  leave.city_typed = true;
  // Away to another window: the box keeps the typing for when the focus comes back.
  leave.focus_outside = true;
  EXPECT_FALSE(run(leave));
  EXPECT_EQ(weather_->choice.city, "");
  leave.focus_outside = false;
  EXPECT_TRUE(run(leave));
  EXPECT_EQ(weather_->choice.city, "Lviv");
  EXPECT_TRUE(weather_->choice.place_is_city);
  EXPECT_EQ(test::log_texts(), (std::vector<std::string>{"weather: city changed", "settings: weather city find"}));
}

// An amount, or Auto, chosen while the snow is off turns the snow on and saves it.
TEST_F(SettingsCommands, AnAmountChosenWhileTheSnowIsOffTurnsItOn) {
  flags_.snowing = false;
  run(read(C::Blizzard, CLICK));
  EXPECT_TRUE(flags_.snowing);
  EXPECT_EQ(settings_get("snowing"), "1");
  EXPECT_EQ(settings_get("intensity"), "3");
  EXPECT_EQ(test::log_texts(), (std::vector<std::string>{"settings: amount=blizzard", "settings: snowing=true"}));
  flags_.snowing = false;
  run(read(C::Auto, CLICK));
  EXPECT_TRUE(flags_.snowing);
  EXPECT_EQ(settings_get("snowing"), "1");
  EXPECT_EQ(test::log_texts().back(), "settings: snowing=true");
  // With the snow on, nothing more than the amount.
  const std::size_t lines = test::log_texts().size();
  run(read(C::Light, CLICK));
  EXPECT_EQ(test::log_texts().size(), lines + 2);  // the weather's own line and the amount
  EXPECT_EQ(test::log_texts().back(), "settings: amount=light");
}

}  // namespace
}  // namespace korvel
