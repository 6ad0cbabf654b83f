#include "ui/settings_state.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "support/scoped_data_dir.h"

namespace korvel {
namespace {

// The window opens on settings.txt as the program reads it: a "no" it does not understand is
// shown as the no the program takes it for.
TEST(SettingsChoicesAtOpening, ShowWhatTheProgramDoes) {
  const test::ScopedDataDir dir;
  EXPECT_TRUE(load_settings_choices().reports);
  EXPECT_TRUE(load_settings_choices().updates);
  test::write_all(settings_path(), "reports=no\nupdates=off\n");
  EXPECT_FALSE(load_settings_choices().reports);
  EXPECT_FALSE(load_settings_choices().updates);
}

// A refresh shows the city search as under way from the find until the weather thread's
// answer, and takes the choices from the window's session and everything else from its inputs.
TEST(SettingsGather, FollowsTheSessionAndTheWeatherFromFindToAnswer) {
  SettingsSession session;
  session.choices.wallpaper = 3;
  WeatherHub hub;
  hub.choice = WeatherChoice{true, true, "Lviv"};
  hub.report.city_status = CityStatus::NotFound;
  hub.report.status = WeatherStatus::CityNotFound;
  UiFlags flags;
  flags.intensity = AmountLevel::Heavy;
  SettingsReads reads;
  reads.lang = Lang::En;
  reads.edit_text = "Kyiv";
  reads.over_maximized = true;

  RefreshState s = gather_state(session, weather_view(hub), flags, reads);
  EXPECT_TRUE(s.weather_on);
  EXPECT_TRUE(s.place_is_city);
  EXPECT_FALSE(s.city_searching);
  EXPECT_EQ(s.city_status, CityStatus::NotFound);
  EXPECT_EQ(s.city_text, "Lviv");
  EXPECT_EQ(s.intensity, 2);
  EXPECT_EQ(s.choices.wallpaper, 3u);
  EXPECT_EQ(s.edit_text, "Kyiv");
  EXPECT_TRUE(s.over_maximized);
  EXPECT_EQ(s.outside.status, static_cast<std::uint8_t>(WeatherStatus::CityNotFound));

  // The find, not yet taken by the thread: searching, the earlier "not found" forgotten.
  ask_for_city(hub, "Kyiv");
  s = gather_state(session, weather_view(hub), flags, reads);
  EXPECT_TRUE(s.city_searching);
  EXPECT_EQ(s.city_status, CityStatus::Found);
  EXPECT_EQ(s.city_text, "Kyiv");
  EXPECT_EQ(city_note(s, "Kyiv"), CityNote::Looking);

  // Taken, and still under way until the answer is published.
  WeatherTake took = take_weather_requests(hub);
  ASSERT_TRUE(took.search);
  EXPECT_TRUE(gather_state(session, weather_view(hub), flags, reads).city_searching);
  WeatherReport answer = took.report;
  answer.searching = false;
  answer.found = FoundCity{"Kyiv", "en", "Kyiv, Ukraine", 50.45, 30.52};
  answer.weather = WeatherNow{};
  answer.status = WeatherStatus::Live;
  publish_weather(hub, answer);
  s = gather_state(session, weather_view(hub), flags, reads);
  EXPECT_FALSE(s.city_searching);
  EXPECT_EQ(s.found_name, "Kyiv, Ukraine");
  EXPECT_TRUE(s.weather_in_hand);
  EXPECT_EQ(s.outside.city_name, "Kyiv, Ukraine");

  // Auto off: the weather in hand counts for nothing, and there is no outside line.
  hub.choice.auto_on = false;
  s = gather_state(session, weather_view(hub), flags, reads);
  EXPECT_FALSE(s.weather_in_hand);
  EXPECT_EQ(s.outside, OutsideLine{});
}

}  // namespace
}  // namespace korvel
