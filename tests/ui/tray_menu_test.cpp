/*
 * Checks the tray menu as plain data: a state snapshot goes in, a list of items with numeric ids
 * comes out, and an id is carried out against the flags, the weather choice and the shy-mode
 * globals. Most command tests then compare settings.txt, the log or the returned follow-up, which
 * names work left to the caller, such as opening the settings window. The shy-mode globals outlive
 * a test, so the fixture resets them and writes a small settings file before each command test.
 * The last parts cover the update and news entries and the filter for links that may be opened.
 */
#include "ui/tray_menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/i18n.h"
#include "core/settings.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"
#include "ui/settings_commands.h"
#include "ui/shell_state.h"
#include "update/update_notices.h"
#include "weather/weather_state.h"

namespace korvel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

MenuItem item(std::uint16_t id, std::string_view key, bool checked = false) {
  return {MenuItemKind::Item, id, std::string(tr(key)), checked, {}};
}
const MenuItem SEP{MenuItemKind::Separator, 0, {}, false, {}};

// The ids in order, 0 for separators and the submenu, and the ids that carry a check mark.
std::vector<int> ids(const std::vector<MenuItem>& items) {
  // Submenus are not walked, so the Shy Snowmen entry adds a single 0 here.
  std::vector<int> out;
  for (const MenuItem& it : items) out.push_back(it.id);
  return out;
}
std::vector<int> checked(const std::vector<MenuItem>& items) {
  // A parent comes before its own entries, so a ticked Shy Snowmen entry shows up as 0 ahead of
  // 41. One level of submenu is looked at.
  std::vector<int> out;
  for (const MenuItem& it : items) {
    if (it.checked) out.push_back(it.id);
    for (const MenuItem& sub : it.submenu) {
      if (sub.checked) out.push_back(sub.id);
    }
  }
  return out;
}

// Compares whole items, so a changed caption, id, tick or position fails here. The other menu
// tests look at ids and ticks and would miss some of these.
TEST(TrayMenuItems, TheWholeMenuForTheStartState) {
  const std::vector<MenuItem> items = tray_menu_items(TrayMenuState{});
  MenuItem shy{MenuItemKind::Submenu, 0, std::string(tr("menu.shy")), false, {}};
  shy.submenu = {item(40, "menu.shy_share", true), item(41, "menu.shy_hide"), item(42, "menu.shy_off"), SEP,
                 item(43, "menu.shy_snow", true)};
  const std::vector<MenuItem> wanted = {
      item(1, "menu.snowing", true), SEP,
      item(10, "menu.light"), item(11, "menu.medium", true), item(12, "menu.heavy"), item(13, "menu.blizzard"),
      item(14, "menu.auto"), SEP,
      shy, item(20, "menu.clear"), item(30, "menu.settings"), SEP, item(99, "menu.quit"),
  };
  EXPECT_EQ(items, wanted);
}

// One menu state with what it must produce. The number of leading ids differs by case, and just
// that many items are compared.
struct ItemsCase {
  const char* what;
  TrayMenuState state;
  std::vector<int> leading_ids;  // the first items
  std::vector<int> checked;
};

TEST(TrayMenuItems, ChecksAndOptionalEntries) {
  // Starts from the default state and lets the case change it, so each row names what differs from
  // snow on, medium, shy while sharing.
  const auto state = [](auto change) {
    TrayMenuState s;
    change(s);
    return s;
  };
  const ItemsCase cases[] = {
      {"snowing off, light", state([](TrayMenuState& s) { s.snowing = false; s.intensity = AmountLevel::Light; }), {1, 0, 10}, {10, 40, 43}},
      // "Hide now" ticks the Shy Snowmen entry itself (id 0) too: it outlasts a restart.
      {"blizzard, hide now", state([](TrayMenuState& s) { s.intensity = AmountLevel::Blizzard; s.shy_mode = ShyMode::HideNow; }), {1}, {1, 13, 0, 41, 43}},
      {"auto checks no amount", state([](TrayMenuState& s) { s.auto_on = true; s.intensity = AmountLevel::Heavy; }), {1}, {1, 14, 40, 43}},
      {"a shy mode beyond the three is off", state([](TrayMenuState& s) { s.shy_mode = static_cast<ShyMode>(7); s.shy_hide_snow = false; }), {1}, {1, 11, 42}},
      {"update only", state([](TrayMenuState& s) { s.update_text = "Restart to update to 1.3.0"; }), {60, 0, 1}, {1, 11, 40, 43}},
      {"news only", state([](TrayMenuState& s) { s.news_title = "Snow news"; }), {61, 0, 1}, {1, 11, 40, 43}},
      {"update and news", state([](TrayMenuState& s) { s.update_text = "u"; s.news_title = "n"; }), {60, 61, 0, 1}, {1, 11, 40, 43}},
  };
  for (const ItemsCase& c : cases) {
    const auto items = tray_menu_items(c.state);
    const auto all = ids(items);
    // The prefix must not be longer than the menu, or the end iterator would run past it. The
    // longest one here is 4 ids, well below the length of the default menu.
    EXPECT_EQ(std::vector<int>(all.begin(), all.begin() + c.leading_ids.size()), c.leading_ids) << c.what;
    EXPECT_EQ(checked(items), c.checked) << c.what;
  }
  const auto with_update = tray_menu_items(state([](TrayMenuState& s) { s.update_text = "Restart to update to 1.3.0"; }));
  // The caption is the text from the state, taken over unchanged.
  EXPECT_EQ(with_update.front().text, "Restart to update to 1.3.0");
}

class TrayCommands : public ::testing::Test {
 protected:
  // Loop tests call this again for each case after making a new data folder. It does not reset
  // flags_, so they do that themselves.
  void SetUp() override {
    weather_.choice = WeatherChoice{};
    // The two shy values are process-wide and would otherwise carry over from an earlier test.
    SHY_MODE = ShyMode::WhileSharing;
    SHY_HIDE_SNOW = true;
    // A line the tray commands do not own; it must still be there, in first place, after each
    // write.
    test::write_all(settings_path(), "lang=en\n");
  }
  std::string settings() const { return test::read_all(settings_path()); }
  test::ScopedDataDir dir_;
  UiFlags flags_;
  WeatherHub weather_;
  UpdateHub update_;
};

constexpr const char* WEATHER_KEYS_OFF = "auto=0\nplace=here\ncity=\ncity.found=\n";

struct CommandCase {
  std::uint16_t id;
  // Whether Auto is on before the command, since turning it off or on is logged only when it
  // really changes.
  bool auto_before;
  const char* settings_after;  // after "lang=en\n"
  std::vector<std::string> log;
  TrayFollowUp follow_up;
};

// The rows show which keys go together. An amount writes the four weather keys and then the five
// snow and shy keys; Auto with the snow already on writes the weather keys alone. Choosing Auto
// twice saves again but logs nothing the second time, and an unknown id such as 77 leaves the file
// untouched.
TEST_F(TrayCommands, EachCommandWritesItsKeysAndLines) {
  // The five keys for the start state, with intensity=1 for medium. Id 40 picks the mode already
  // in force and still writes and logs it.
  const std::string five_medium = "snowing=1\nintensity=1\nsnow=fresh\nshy=share\nshy_snow=1\n";
  const CommandCase cases[] = {
      {1, false, "snowing=0\nintensity=1\nsnow=fresh\nshy=share\nshy_snow=1\n", {}, TrayFollowUp::None},
      {10, true, "auto=0\nplace=here\ncity=\ncity.found=\nsnowing=1\nintensity=0\nsnow=fresh\nshy=share\nshy_snow=1\n",
       {"weather: auto off"}, TrayFollowUp::None},
      {13, false, "auto=0\nplace=here\ncity=\ncity.found=\nsnowing=1\nintensity=3\nsnow=fresh\nshy=share\nshy_snow=1\n",
       {}, TrayFollowUp::None},
      {14, false, "auto=1\nplace=here\ncity=\ncity.found=\n", {"weather: auto on"}, TrayFollowUp::None},
      {14, true, "auto=1\nplace=here\ncity=\ncity.found=\n", {}, TrayFollowUp::None},
      {20, false, "", {}, TrayFollowUp::None},
      {30, false, "", {}, TrayFollowUp::OpenSettings},
      {40, false, five_medium.c_str(), {"menu: shy=share shy_snow=true"}, TrayFollowUp::None},
      {41, false, "snowing=1\nintensity=1\nsnow=fresh\nshy=hide\nshy_snow=1\n", {"menu: shy=hide shy_snow=true"},
       TrayFollowUp::None},
      {42, false, "snowing=1\nintensity=1\nsnow=fresh\nshy=off\nshy_snow=1\n", {"menu: shy=off shy_snow=true"},
       TrayFollowUp::None},
      {43, false, "snowing=1\nintensity=1\nsnow=fresh\nshy=share\nshy_snow=0\n", {"menu: shy=share shy_snow=false"},
       TrayFollowUp::None},
      {60, false, "", {}, TrayFollowUp::UpdateEntry},
      {61, false, "", {}, TrayFollowUp::NewsDialog},
      {99, false, "", {}, TrayFollowUp::None},
      {0, false, "", {}, TrayFollowUp::None},
      {77, false, "", {}, TrayFollowUp::None},
  };
  for (const CommandCase& c : cases) {
    // A new folder for each case, so the file and the log lines compared below come from this
    // command alone.
    test::ScopedDataDir own;
    // Has to follow the new folder, because it writes the starting settings file.
    SetUp();
    flags_ = UiFlags{};
    // Set after SetUp, which puts the weather choice back to its default.
    weather_.choice.auto_on = c.auto_before;
    EXPECT_EQ(carry_out_tray_command(c.id, flags_, weather_), c.follow_up) << c.id;
    // The whole file is compared, so extra keys or another key order fail too.
    EXPECT_EQ(settings(), std::string("lang=en\n") + c.settings_after) << c.id;
    EXPECT_EQ(test::log_texts(), c.log) << c.id;
  }
}

// One run of commands on shared state: each step starts from what the one before left.
TEST_F(TrayCommands, FlagsAndSwitches) {
  // Id 1 is a toggle, so two calls bring the snow back on.
  carry_out_tray_command(1, flags_, weather_);
  EXPECT_FALSE(flags_.snowing);
  carry_out_tray_command(1, flags_, weather_);
  EXPECT_TRUE(flags_.snowing);

  weather_.choice.auto_on = true;
  flags_.intensity = AmountLevel::Blizzard;
  carry_out_tray_command(14, flags_, weather_);
  EXPECT_EQ(flags_.intensity, AmountLevel::Blizzard);  // Auto leaves the chosen amount alone
  // Picking an amount ends Auto, which was still on after the command above.
  carry_out_tray_command(12, flags_, weather_);
  EXPECT_FALSE(weather_.choice.auto_on);
  EXPECT_EQ(flags_.intensity, AmountLevel::Heavy);
  // Snow is on after the two toggles, 12 is ticked in place of 14 because Auto is off, and 40 and
  // 43 come from the values set in SetUp.
  EXPECT_EQ(checked(tray_menu_items(tray_menu_state(flags_, weather_, update_))), (std::vector<int>{1, 12, 40, 43}));

  carry_out_tray_command(42, flags_, weather_);
  EXPECT_EQ(SHY_MODE.load(), ShyMode::Off);
  // Id 43 flips its switch, here from the true set in SetUp to false.
  carry_out_tray_command(43, flags_, weather_);
  EXPECT_FALSE(SHY_HIDE_SNOW);
  carry_out_tray_command(20, flags_, weather_);
  EXPECT_TRUE(flags_.clear_requested);
  // Clearing the snow must not raise the quit flag as well.
  EXPECT_FALSE(flags_.quit);
  carry_out_tray_command(99, flags_, weather_);
  EXPECT_TRUE(flags_.quit);
}

TEST_F(TrayCommands, AnUnreadableSettingsFileIsNotReplaced) {
  // A folder in place of the file: it is there but cannot be read.
  std::filesystem::remove(settings_path());
  // The inner folder makes the path a directory that is not empty, which a plain remove refuses.
  // That it is still there shows the save did not clear the path.
  std::filesystem::create_directories(settings_path() / "inside");
  carry_out_tray_command(1, flags_, weather_);
  EXPECT_TRUE(std::filesystem::is_directory(settings_path() / "inside"));
  EXPECT_FALSE(flags_.snowing);  // the choice stays in force for this run
  // A line that is not UTF-8 stays as it is beside the saved state.
  std::filesystem::remove_all(settings_path());
  // The byte 0xFF cannot occur in UTF-8, so this line cannot be decoded and has to be carried over
  // byte for byte.
  test::write_all(settings_path(), "lang=en\ncity=\xff\n");
  // The first toggle left the snow off in memory, so this one turns it on, hence snowing=1 in the
  // file.
  carry_out_tray_command(1, flags_, weather_);
  EXPECT_EQ(settings(), "lang=en\ncity=\xff\nsnowing=1\nintensity=1\nsnow=fresh\nshy=share\nshy_snow=1\n");
}

// Follows one hub through the states and checks both the menu entry and what choosing it does:
// raise the restart flag, give back a link, or nothing.
TEST(TrayMenuUpdate, EntriesFollowTheUpdateStatus) {
  UpdateHub update;
  const auto set = [&update](UpdateState state, const std::string& version, std::optional<std::string> page) {
    update.update_status.change([&](UpdateShared& s) {
      // Clears the whole record, news included, so nothing from the previous step shows through.
      s = {};
      s.state = state;
      s.version = version;
      // No page means no release at all, while an empty page still makes a release that has a
      // download link.
      if (page) s.release = ReleaseSummary{version, "https://example.org/korvel.exe", *page, {}};
    });
  };
  UiFlags flags;
  WeatherHub weather;
  set(UpdateState::Ready, "1.3.0", std::nullopt);
  TrayMenuState s = tray_menu_state(flags, weather, update);
  EXPECT_EQ(s.update_text, "Restart to update to 1.3.0");
  EXPECT_EQ(s.news_title, std::nullopt);
  EXPECT_EQ(carry_out_update_entry(update, s.update_state), std::nullopt);
  // Reads and lowers the flag in one go, so the later checks can tell that no other entry raised
  // it.
  EXPECT_TRUE(update.restart_to_update.exchange(false));

  set(UpdateState::Available, "1.3.0", "https://example.org/1.3.0");
  NewsItem item;
  item.id = "n1";
  item.text["en"] = {"Snow news", "Body"};
  // Comes after set, which would have wiped the news.
  update.update_status.change([&](UpdateShared& u) { u.news = item; });
  s = tray_menu_state(flags, weather, update);
  EXPECT_EQ(s.update_text, "Korvel 1.3.0 is available…");
  EXPECT_EQ(s.news_title, "Snow news");
  EXPECT_EQ(carry_out_update_entry(update, s.update_state), "https://example.org/1.3.0");
  EXPECT_FALSE(update.restart_to_update.load());
  set(UpdateState::Available, "1.3.0", "");
  // With an empty page the entry falls back to the download link.
  EXPECT_EQ(carry_out_update_entry(update, UpdateState::Available), "https://example.org/korvel.exe");
  set(UpdateState::Available, "1.3.0", std::nullopt);
  // Without a release there is nothing to open, although the state says a version is available.
  EXPECT_EQ(carry_out_update_entry(update, UpdateState::Available), std::nullopt);

  for (const UpdateState st : {UpdateState::Idle, UpdateState::Checking, UpdateState::UpToDate, UpdateState::Failed}) {
    set(st, "", std::nullopt);
    EXPECT_EQ(tray_menu_state(flags, weather, update).update_text, std::nullopt);
    EXPECT_EQ(carry_out_update_entry(update, st), std::nullopt);
  }
  EXPECT_FALSE(update.restart_to_update.load());
}

// The scheme is matched in lower case and needs something after it; a space or a line break
// anywhere in the samples' links gets them refused.
TEST(OpenUrl, OnlyHttpsLinks) {
  EXPECT_TRUE(url_openable("https://korvel.app/news/12"));
  EXPECT_FALSE(url_openable("https://"));
  EXPECT_FALSE(url_openable("http://korvel.app/"));
  EXPECT_FALSE(url_openable("HTTPS://korvel.app/"));
  EXPECT_FALSE(url_openable("file:///C:/Windows/System32/calc.exe"));
  EXPECT_FALSE(url_openable("C:\\Windows\\System32\\calc.exe"));
  EXPECT_FALSE(url_openable("https://korvel.app/ x"));
  EXPECT_FALSE(url_openable("https://korvel.app/\n"));
  EXPECT_FALSE(url_openable(""));
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// An amount or Auto chosen while the snow is off turns it on and saves it.
TEST_F(TrayCommands, AnAmountChosenWhileTheSnowIsOffTurnsItOn) {
  // One plain amount and Auto, which save different groups of keys when the snow is already on.
  for (const std::uint16_t id : {11, 14}) {
    test::ScopedDataDir own;
    SetUp();
    flags_ = UiFlags{};
    // Snow is on by default, so it is turned off after the reset.
    flags_.snowing = false;
    carry_out_tray_command(id, flags_, weather_);
    EXPECT_TRUE(flags_.snowing) << id;
    // Searches for the one line because the rest of the file differs between the two ids. For Auto
    // it shows that the snow keys are saved too once the snow had to be turned on.
    EXPECT_NE(settings().find("snowing=1\n"), std::string::npos) << id << settings();
  }
}

}  // namespace
}  // namespace korvel
