#include "weather/weather_state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "core/log.h"
#include "core/settings.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"

namespace korvel {
namespace {

using ::testing::ElementsAre;

struct SettingsCase {
  const char* text;
  bool auto_on;
  bool city;
  const char* city_text;
  const char* logged = nullptr;  // the one line that names a value not used
};

TEST(WeatherSettings, KeysAreReadStrictly) {
  const std::string long_city(100, 'x');
  const std::string long_line = "city=" + long_city + "\n";
  const std::string long_logged =
      "weather: bad value \"" + long_city + "\" for city, using \"" + std::string(80, 'x') + "\"";
  const SettingsCase cases[] = {
      {"", false, false, ""},
      {"auto=true\n", false, false, "", "weather: bad value \"true\" for auto, using 0"},
      {"auto = 1 \n", true, false, ""},
      {"auto=0\nplace=here\ncity.found=\n", false, false, ""},
      {"auto=01\n", false, false, "", "weather: bad value \"01\" for auto, using 0"},
      {"place=City\n", false, false, "", "weather: bad value \"City\" for place, using here"},
      {"place=city\n", false, true, ""},
      // A city cleaned of control characters or cut to 80 characters says so.
      {"city=  L\tv\x7fiv  \n", false, false, "Lviv", "weather: bad value \"L\tv\x7fiv\" for city, using \"Lviv\""},
      {"city=a\xc2\x85" "b\n", false, false, "ab",  // U+0085 is a control character
       "weather: bad value \"a\xc2\x85" "b\" for city, using \"ab\""},
      {long_line.c_str(), false, false, nullptr, long_logged.c_str()},
      {"city=Lviv\n", false, false, "Lviv"},
      // A found city that cannot be read was dropped without a word.
      {"city.found=91\t30\ten\tLviv\tLviv, UA\n", false, false, "",
       "weather: bad value \"91\t30\ten\tLviv\tLviv, UA\" for city.found, using none (the city is searched again)"},
  };
  for (const SettingsCase& c : cases) {
    const test::ScopedDataDir dir;
    const WeatherSettings s = parse_weather_settings(c.text);
    EXPECT_EQ(s.auto_on, c.auto_on) << c.text;
    EXPECT_EQ(s.place_is_city, c.city) << c.text;
    EXPECT_EQ(s.city, c.city_text ? c.city_text : std::string(80, 'x')) << c.text;
    EXPECT_EQ(test::log_texts(), c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{}) << c.text;
  }
}

TEST(WeatherSettings, CleanTextCountsCharactersNotBytes) {
  EXPECT_EQ(clean_text("Львів", 3), "Льв");
  EXPECT_EQ(clean_text("  ab  ", 3), "a");  // cut to "  a", then trimmed
  EXPECT_EQ(clean_text("\xff" "a", 80), "\xef\xbf\xbd" "a");
  EXPECT_EQ(clean_text("a\u00a0", 80), "a");  // no-break space is white space
}

TEST(WeatherSettings, FoundCityFields) {
  EXPECT_EQ(parse_found_city("50\t30\ten\tLviv"), std::nullopt);
  EXPECT_EQ(parse_found_city("91\t30\ten\tLviv\tLviv, UA"), std::nullopt);
  EXPECT_EQ(parse_found_city("50\t181\ten\tLviv\tLviv, UA"), std::nullopt);
  EXPECT_EQ(parse_found_city("nan\t30\ten\tLviv\tLviv, UA"), std::nullopt);
  EXPECT_EQ(parse_found_city("inf\t30\ten\tLviv\tLviv, UA"), std::nullopt);
  EXPECT_EQ(parse_found_city(" 50\t30\ten\tLviv\tLviv, UA"), std::nullopt);
  EXPECT_EQ(parse_found_city("0x10\t30\ten\tLviv\tLviv, UA"), std::nullopt);

  const auto c = parse_found_city("+49.84\t-24.03e0\tukrainian\tLviv\tLviv, UA\textra");
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->lat, 49.84);
  EXPECT_EQ(c->lon, -24.03);
  EXPECT_EQ(c->lang, "ukrai");
  EXPECT_EQ(c->query, "Lviv");
  EXPECT_EQ(c->name, "Lviv, UA");
  EXPECT_EQ(parse_found_city("+-1\t0\ten\tq\tn"), std::nullopt);
}

TEST(WeatherSettings, CoordinatesAreShortestWithoutExponent) {
  EXPECT_EQ(format_coordinate(50.5), "50.5");
  EXPECT_EQ(format_coordinate(12), "12");
  EXPECT_EQ(format_coordinate(1e-7), "0.0000001");
  EXPECT_EQ(format_coordinate(-180), "-180");
  for (double v : {49.8397, -24.0297, 0.1 + 0.2, 1e-7, 89.99999999999999}) {
    const auto back = parse_coordinate(format_coordinate(v));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(std::memcmp(&*back, &v, sizeof v), 0) << format_coordinate(v);
  }
}

// Every test starts from a hub of its own and a data folder of its own.
class WeatherState : public ::testing::Test {
 protected:
  test::ScopedDataDir dir_;
  WeatherHub hub_;
};

TEST_F(WeatherState, SaveThenReadGivesTheSameState) {
  test::write_all(settings_path(), "lang=uk\nauto=0\nsnow=icy\n");
  hub_.choice = WeatherChoice{true, true, "Lviv"};
  const FoundCity lviv{"Lviv", "uk", "Львів", 49.8397, 0.1 + 0.2};
  hub_.report.found = lviv;
  weather_save(hub_);
  EXPECT_EQ(test::read_all(settings_path()),
            "lang=uk\nsnow=icy\nauto=1\nplace=city\ncity=Lviv\n"
            "city.found=49.8397\t0.30000000000000004\tuk\tLviv\tЛьвів\n");

  WeatherHub read;
  read_weather_settings(read, settings_load());
  EXPECT_TRUE(read.choice.auto_on);
  EXPECT_TRUE(read.choice.place_is_city);
  EXPECT_EQ(read.choice.city, "Lviv");
  EXPECT_EQ(read.report.found, lviv);
  EXPECT_EQ(test::log_texts().back(), "weather: auto=1 place=city");
}

TEST_F(WeatherState, NoFoundCityIsAnEmptyValue) {
  weather_save(hub_);
  EXPECT_EQ(test::read_all(settings_path()), "auto=0\nplace=here\ncity=\ncity.found=\n");
  read_weather_settings(hub_, settings_load());
  EXPECT_EQ(hub_.report.found, std::nullopt);
  EXPECT_THAT(test::log_texts(), ElementsAre("weather: auto=0 place=here"));
}

TEST_F(WeatherState, ASaveKeepsWhatTheProgramNeverRead) {
  // settings.txt held by another program at sign-in once started the run on the defaults, and
  // the next choice wrote them over auto, place, city and city.found.
  SettingsText held;
  held.state = SettingsState::Unreadable;
  read_weather_settings(hub_, held);
  EXPECT_FALSE(hub_.choice.auto_on);
  const std::string found = "city.found=49.8397\t24.0297\tuk\tLviv\tLviv, UA\n";
  test::write_all(settings_path(), "auto=0\nplace=city\ncity=Lviv\n" + found + "lang=uk\n");
  set_weather_auto(hub_, true);
  EXPECT_EQ(test::read_all(settings_path()), "lang=uk\nauto=1\nplace=city\ncity=Lviv\n" + found);
  // The user types another city: it and the place are the user's now; the found city stays.
  ask_for_city(hub_, "Oslo");
  weather_save(hub_);
  EXPECT_EQ(test::read_all(settings_path()), "lang=uk\nauto=1\nplace=city\ncity=Oslo\n" + found);

  // A city line that an old editor saved in its own code page is kept as it stands.
  WeatherHub other;
  test::write_all(settings_path(), "auto=1\ncity=K\xF6ln\n");
  read_weather_settings(other, settings_load());
  EXPECT_EQ(other.choice.city, "");
  set_weather_place(other, true);
  EXPECT_EQ(test::read_all(settings_path()), "auto=1\nplace=city\ncity=K\xF6ln\ncity.found=\n");
}

TEST_F(WeatherState, AutoLogsOnlyChangesButAlwaysSavesAndWakes) {
  set_weather_auto(hub_, true);
  EXPECT_TRUE(wait_weather_wake(hub_, std::chrono::milliseconds(0)));
  EXPECT_FALSE(wait_weather_wake(hub_, std::chrono::milliseconds(0)));  // the poke was taken
  test::write_all(settings_path(), "other=1\n");
  set_weather_auto(hub_, true);
  EXPECT_EQ(test::read_all(settings_path()), "other=1\nauto=1\nplace=here\ncity=\ncity.found=\n");
  EXPECT_TRUE(wait_weather_wake(hub_, std::chrono::milliseconds(0)));
  set_weather_place(hub_, true);
  set_weather_auto(hub_, false);
  EXPECT_THAT(test::log_texts(), ElementsAre("weather: auto on", "weather: place=city", "weather: auto off"));
}

TEST_F(WeatherState, SnapshotFollowsAutoAndThePublishedWeather) {
  WeatherNow now;
  now.snow.amount = AmountLevel::Heavy;
  now.snow.drift = -40;
  hub_.report.weather = now;
  EXPECT_EQ(weather_snapshot(hub_), std::nullopt);  // Auto off, even with weather in hand
  hub_.choice.auto_on = true;
  EXPECT_EQ(weather_snapshot(hub_), now.snow);
  hub_.report.weather.reset();
  EXPECT_EQ(weather_snapshot(hub_), std::nullopt);
}

TEST_F(WeatherState, FoundCityCountsOnlyForItsExactQuery) {
  hub_.report.found = FoundCity{"Lviv", "en", "Lviv", 49.8, 24};
  hub_.choice.city = "lviv";
  EXPECT_EQ(found_city(weather_view(hub_)), std::nullopt);
  hub_.choice.city = "Lviv";
  ASSERT_TRUE(found_city(weather_view(hub_)).has_value());
  EXPECT_EQ(found_city(weather_view(hub_))->name, "Lviv");
}

// A search asked for counts as under way, its earlier outcome forgotten, until the thread takes
// it; a found city is not searched for again, an empty text never.
TEST_F(WeatherState, AskingForACitySearchesOnlyWhatIsNotFound) {
  hub_.report.city_status = CityStatus::NotFound;
  EXPECT_TRUE(ask_for_city(hub_, "Lviv"));
  EXPECT_TRUE(hub_.choice.place_is_city);
  WeatherView v = weather_view(hub_);
  EXPECT_TRUE(v.report.searching);
  EXPECT_EQ(v.report.city_status, CityStatus::Found);
  EXPECT_FALSE(ask_for_city(hub_, "Lviv"));

  const WeatherTake t = take_weather_requests(hub_);
  EXPECT_TRUE(t.search);
  EXPECT_EQ(t.choice.city, "Lviv");
  EXPECT_TRUE(weather_view(hub_).report.searching);  // taken: the thread's own report says so now
  EXPECT_FALSE(take_weather_requests(hub_).search);

  hub_.report = WeatherReport{};
  hub_.report.found = FoundCity{"Lviv", "en", "Lviv", 49.8, 24};
  ask_for_city(hub_, "Lviv");
  EXPECT_FALSE(hub_.search_asked);
  ask_for_city(hub_, "");
  EXPECT_FALSE(hub_.search_asked);
  EXPECT_FALSE(weather_view(hub_).report.searching);
}

}  // namespace
}  // namespace korvel
