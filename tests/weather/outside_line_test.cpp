/*
 * Turns a weather state and a language into the line shown to the user, and compares its text,
 * credits and status. Most tests build an OutsideState by hand through two helpers and pass it to
 * outside_line_in; the last one starts from a WeatherView, which outside_line takes directly. When
 * a reading is present the text describes the weather, otherwise it gives a reason chosen by the
 * status. Expected texts are compared byte for byte, so minus signs and no-break spaces count.
 */
#include "weather/outside_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>


namespace korvel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Snowfall 0 with a snow symbol, −2.5 °C, 10 km/h from the north.
WeatherNow light_snow() {
  WeatherNow w;
  w.code = 73;
  w.temperature = -2.5f;
  w.wind = 10;
  w.wind_dir = 0;
  w.gust = 10;
  return w;
}

// Auto is on and the place is left as this computer's location; tests that need a city set it
// afterwards. The status is a plain number so that values outside the known range can be passed
// too.
OutsideState here_with(std::optional<WeatherNow> weather, std::uint8_t status = 0) {
  OutsideState s;
  s.auto_on = true;
  s.status = status;
  s.weather = std::move(weather);
  return s;
}

TEST(OutsideLine, Situations) {
  const std::string credit = "Weather data: MET Norway, CC BY 4.0";
  const std::string osm = "City search: © OpenStreetMap contributors";

  // Auto off wins over a reading that is present: the line equals a default one, with neither text
  // nor credits.
  OutsideState off = here_with(light_snow());
  off.auto_on = false;
  EXPECT_EQ(outside_line_in(off, Lang::En), OutsideLine{});

  const OutsideLine line = outside_line_in(here_with(light_snow()), Lang::En);
  // -2.5 rounds away from zero to 3, written with the minus sign U+2212, and a no-break space
  // keeps the number and its unit on one line.
  EXPECT_EQ(line.text, "Outside now: light snow, \u22123\u00a0°C, wind from the north");
  EXPECT_THAT(line.credits, ElementsAre(credit));

  OutsideState city = here_with(light_snow());
  city.place_is_city = true;
  // The braces look like a placeholder of the template. Filling in the name must not cause it to
  // be scanned again, or the temperature would appear inside the city's name.
  city.city_name = "Lviv {temp}";  // the service's name, shown as it stands
  EXPECT_EQ(outside_line_in(city, Lang::En).text, "Lviv {temp} now: light snow, \u22123\u00a0°C, wind from the north");
  EXPECT_THAT(outside_line_in(city, Lang::En).credits, ElementsAre(credit, osm));

  // A chosen city with neither a name nor a reading gives no sentence, but the status and both
  // credits still reach the caller.
  OutsideState unresolved = here_with(std::nullopt, 5);
  unresolved.place_is_city = true;
  const OutsideLine quiet = outside_line_in(unresolved, Lang::En);
  EXPECT_EQ(quiet.text, "");
  EXPECT_THAT(quiet.credits, ElementsAre(credit, osm));
  EXPECT_EQ(quiet.status, 5);

  // 0 and 1 share one text. 9 lies beyond the known values and is treated as 6, both in the text
  // and in the status handed back.
  const std::pair<std::uint8_t, const char*> reasons[] = {
      {0, "Asking the weather service…"},
      {1, "Asking the weather service…"},
      {2, "Waiting for this computer's location. Until then the amount you picked is used."},
      {3, "Location is off for desktop apps. Turn it on in Windows Settings, Privacy, Location (Allow desktop apps to access "
          "your location), or type a city. The amount you picked is used meanwhile."},
      {4, "Type a city to follow its weather. The amount you picked is used meanwhile."},
      {5, "Couldn't find that city. Try adding the region or country. The amount you picked is used meanwhile."},
      {6, "Can't reach the weather service. The amount you picked is used meanwhile."},
      {9, "Can't reach the weather service. The amount you picked is used meanwhile."},
  };
  for (const auto& [status, text] : reasons) {
    const OutsideLine r = outside_line_in(here_with(std::nullopt, status), Lang::En);
    EXPECT_EQ(r.text, text) << int(status);
    EXPECT_EQ(r.status, status > 6 ? 6 : status);
    EXPECT_THAT(r.credits, ElementsAre(credit));
  }
}

TEST(OutsideLine, SnowTemperatureAndWindWords) {
  // Halves round away from zero, and -0.4 becomes 0 without a minus sign. NaN gives 0, and -1e30
  // is held at the lowest 32-bit integer, because converting either straight to int is undefined
  // behaviour.
  const std::pair<float, const char*> temps[] = {{-2.5f, "\u22123\u00a0°C"}, {-0.4f, "0\u00a0°C"}, {2.5f, "3\u00a0°C"},
                                                 {0.f, "0\u00a0°C"},          {-12.49f, "\u221212\u00a0°C"},
                                                 {std::nanf(""), "0\u00a0°C"}, {-1e30f, "\u22122147483648\u00a0°C"}};
  for (const auto& [t, text] : temps) EXPECT_EQ(temperature_text(t), text) << t;

  // Below 3 km/h it is calm whatever the direction. Above that each of eight sectors is 45 degrees
  // wide and includes its lower edge: north runs from 337.5 up to but not including 22.5. Angles
  // outside 0 to 360 wrap, so -90 reads as 270, west.
  const struct {
    float wind, dir;
    const char* key;
  } winds[] = {{2.9f, 90, "wx.calm"},    {3, 22.4f, "wx.wind.n"},  {3, 22.5f, "wx.wind.ne"}, {3, -10, "wx.wind.n"},
               {3, 370, "wx.wind.n"},    {3, 337.4f, "wx.wind.nw"}, {3, 337.5f, "wx.wind.n"}, {30, 180, "wx.wind.s"},
               {30, 270, "wx.wind.w"},   {30, -90, "wx.wind.w"}};
  for (const auto& w : winds) EXPECT_EQ(wind_key(w.wind, w.dir), w.key) << w.wind << " " << w.dir;

  // The limits match those of the snow derivation: 0.5 for medium, 1.5 for heavy, and a gust of 50
  // on top for a blizzard. Either a snow code or a snowfall above 0 is enough for light snow.
  const struct {
    float snowfall, gust;
    std::uint8_t code;
    const char* word;
  } snows[] = {{0, 10, 73, "light snow"},    {0, 10, 0, "no snow"},     {0.1f, 10, 0, "light snow"},
               {0.5f, 10, 85, "medium snow"}, {1.5f, 49, 75, "heavy snow"}, {1.5f, 50, 86, "blizzard"}};
  for (const auto& s : snows) {
    WeatherNow w = light_snow();
    w.snowfall = s.snowfall;
    w.gust = s.gust;
    w.code = s.code;
    // The colon and comma around the word make the match cover the whole phrase, not a part of a
    // longer one.
    EXPECT_THAT(outside_line_in(here_with(w), Lang::En).text, HasSubstr(std::string(": ") + s.word + ","));
  }
}

TEST(OutsideLine, EveryLanguageHasItsTexts) {
  EXPECT_EQ(outside_line_in(here_with(light_snow()), Lang::Uk).text, "Зараз надворі: слабкий сніг, \u22123\u00a0°C, північний вітер");
  EXPECT_EQ(outside_line_in(here_with(light_snow()), Lang::Fr).text,
            "Dehors en ce moment\u00a0: neige légère, \u22123\u00a0°C, vent du nord");
  EXPECT_EQ(outside_line_in(here_with(std::nullopt, 6), Lang::Ja).text, "気象サービスに接続できません。それまでは選んだ量で雪が降ります。");
  OutsideState city = here_with(light_snow());
  city.place_is_city = true;
  city.city_name = "Lviv";
  const OutsideLine english = outside_line_in(city, Lang::En);
  for (const Lang lang : {Lang::Uk, Lang::Ja, Lang::Pl, Lang::Es, Lang::Fr}) {
    const OutsideLine line = outside_line_in(city, lang);
    // A brace left over would mean a placeholder that the translation misspells or the code does
    // not fill.
    EXPECT_THAT(line.text, Not(HasSubstr("{"))) << int(lang);
    EXPECT_THAT(line.text, HasSubstr("Lviv")) << int(lang);
    // Differing from English shows that the language has a text of its own and did not fall back.
    EXPECT_NE(line.text, english.text) << int(lang);
    ASSERT_EQ(line.credits.size(), 2u);
    EXPECT_NE(line.credits[1], english.credits[1]) << int(lang);
    // Starts at 1 because 0 shows the same text as 1.
    for (std::uint8_t status = 1; status <= 6; ++status) {
      EXPECT_NE(outside_line_in(here_with(std::nullopt, status), lang).text,
                outside_line_in(here_with(std::nullopt, status), Lang::En).text)
          << int(lang) << " " << int(status);
    }
  }
}

TEST(OutsideLine, ReadsTheWeatherView) {
  WeatherView view;
  view.report.weather = light_snow();
  // The reading alone is not enough: a fresh view has Auto off, so the line stays empty.
  EXPECT_EQ(outside_line(view, Lang::En), OutsideLine{});  // Auto off
  view.choice = WeatherChoice{true, true, "Lviv"};
  // The typed name and the service's full name differ, which shows that the line takes the latter.
  view.report.found = FoundCity{"Lviv", "en", "Lviv, Ukraine", 49.8, 24};
  view.report.status = static_cast<WeatherStatus>(9);
  const OutsideLine line = outside_line(view, Lang::En);
  EXPECT_EQ(line.city_name, "Lviv, Ukraine");
  // The unknown status 9 is reduced to 6 on this path as well, yet the reading still supplies the
  // text, since the reason for 6 names no city.
  EXPECT_EQ(line.status, 6);
  EXPECT_THAT(line.text, HasSubstr("Lviv, Ukraine"));
}

}  // namespace
}  // namespace korvel
