/*
 * Feeds forecast texts to the reader, single hours to the snow derivation, and a service with
 * coordinates to the command and address builders, without starting curl. A parse gives either a
 * ForecastHour or a failure text, and two small helpers unwrap the one a test expects. The reader
 * has already turned metres per second into km/h and the symbol into a numeric code, so the
 * derivation tests start from hours in those units. The tests share no state and can run in any
 * order.
 */
#include "weather/forecast.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/version.h"
#include "support/weather_samples.h"

namespace korvel {
namespace {

using ::testing::ElementsAre;

// A failure is recorded without ending the test, and a default hour is returned, so the caller's
// comparisons still run and the log shows the parser's own text first.
ForecastHour reading(const ForecastResult& r) {
  if (const auto* failure = std::get_if<std::string>(&r)) ADD_FAILURE() << *failure;
  const auto* h = std::get_if<ForecastHour>(&r);
  return h != nullptr ? *h : ForecastHour{};
}

// A successful parse yields a marker that matches no expected failure text, so a comparison fails
// with a readable message instead of a thrown bad_variant_access.
std::string failure(const ForecastResult& r) {
  const auto* f = std::get_if<std::string>(&r);
  return f != nullptr ? *f : "(a reading)";
}

TEST(ForecastReader, ReadsTheFirstHourOfTheRecordedAnswer) {
  const ForecastHour h = reading(parse_forecast(test::forecast_sample()));
  EXPECT_EQ(h.code, 0);  // "cloudy"
  EXPECT_EQ(h.snowfall, 0.f);
  EXPECT_EQ(h.temperature, 12.5f);
  EXPECT_EQ(h.wind, 3.6f);  // 1.0 m/s
  EXPECT_EQ(h.wind_dir, 49.7f);
  // The product is taken in double and narrowed once, to about 7.92. Exact equality holds only
  // while the reader computes in that same order; multiplying in float could differ in the last
  // bit.
  EXPECT_EQ(h.gust, static_cast<float>(2.2 * 3.6));
}

TEST(ForecastReader, ReadsOnlyTheMinifiedForm) {
  EXPECT_EQ(failure(parse_forecast(test::pretty_forecast_sample())), "unreadable answer");
}

// Each case alters one thing in an otherwise good answer, so a wrong result points to a single
// rule. The optional parts are the gust and the symbol; a missing or malformed temperature, wind
// or wind direction makes the whole answer unreadable.
TEST(ForecastReader, FirstStepCases) {
  const std::string sample = test::forecast_sample();
  struct Case {
    const char* what;
    std::string answer;
    std::optional<ForecastHour> expected;  // none: unreadable
  };
  // The fields are snowfall, temperature, wind, wind direction, gust and code. With no gust in the
  // answer the wind speed, 3.6 km/h, stands in for it.
  ForecastHour no_gust{0, 12.5f, 3.6f, 49.7f, 3.6f, 0};
  ForecastHour dry{0, 12.5f, 3.6f, 49.7f, static_cast<float>(2.2 * 3.6), 0};
  // Precipitation of 2.2 mm becomes 2.2 * 0.7 = 1.54 of snowfall because the symbol names snow.
  ForecastHour showers{static_cast<float>(2.2 * 0.7), -3.f, 3.6f, 49.7f, static_cast<float>(2.2 * 3.6), 85};
  // Renaming next_1_hours in the first step checks that the reader does not slip on to a later
  // step's block and report the wrong hour. 1e300 is a valid double and 4e38 lies just above the
  // largest float, about 3.4e38; both must be refused before narrowing, not become infinity.
  const Case cases[] = {
      {"snow showers", test::snow_forecast("lightsnowshowers_day", "2.2", "-3.0"), showers},
      {"no gust outside the Nordic area", test::edit_first_step(sample, {{"\"wind_speed_of_gust\":2.2,", ""}}), no_gust},
      {"no symbol: a dry hour", test::edit_first_step(sample, {{"\"summary\":{\"symbol_code\":\"cloudy\"},\"details\":{\"precipitation_amount\"", "\"details\":{\"precipitation_amount\""}}), dry},
      {"first step without next_1_hours, later ones with it", test::edit_first_step(sample, {{"\"next_1_hours\":", "\"next_2_hours\":"}}), std::nullopt},
      {"no instant part", test::edit_first_step(sample, {{"\"instant\":", "\"moment\":"}}), std::nullopt},
      {"quoted wind speed", test::edit_first_step(sample, {{"\"wind_speed\":1.0", "\"wind_speed\":\"1.0\""}}), std::nullopt},
      {"null temperature", test::edit_first_step(sample, {{"\"air_temperature\":12.5", "\"air_temperature\":null"}}), std::nullopt},
      {"no wind direction", test::edit_first_step(sample, {{"\"wind_from_direction\":49.7,", ""}}), std::nullopt},
      {"wind beyond what a float holds", test::edit_first_step(sample, {{"\"wind_speed\":1.0", "\"wind_speed\":1e300"}}), std::nullopt},
      {"direction beyond what a float holds", test::edit_first_step(sample, {{"\"wind_from_direction\":49.7", "\"wind_from_direction\":4e38"}}), std::nullopt},
      {"cut in the first step", sample.substr(0, sample.find("\"wind_speed\":")), std::nullopt},
      {"empty", "", std::nullopt},
      {"HTML", "<html><body>403 Forbidden</body></html>", std::nullopt},
      {"no time step", "{\"properties\":{\"timeseries\":[]}}", std::nullopt},
  };
  for (const Case& c : cases) {
    const ForecastResult r = parse_forecast(c.answer);
    if (c.expected) {
      EXPECT_EQ(reading(r), *c.expected) << c.what;
    } else {
      EXPECT_EQ(failure(r), "unreadable answer") << c.what;
    }
  }
}

TEST(ForecastReader, PrecipitationCountsOnlyWithASnowSymbol) {
  // Rain of 3 mm is no snowfall; the same hour's snow symbol makes it 2.1.
  const std::string rain = test::snow_forecast("heavyrain", "3.0", "1.0");
  EXPECT_EQ(reading(parse_forecast(rain)).snowfall, 0.f);
  EXPECT_EQ(reading(parse_forecast(test::snow_forecast("heavysnow", "3.0", "1.0"))).snowfall, static_cast<float>(3.0 * 0.7));
  // Without a precipitation amount a snow hour has no snowfall but keeps its code.
  const std::string no_amount = test::edit_first_step(test::snow_forecast("snow", "1.0", "-2"), {{"\"precipitation_amount\":1.0,", ""}});
  // The code comes from the symbol and the snowfall from the amount, so losing the amount leaves
  // 73 with a snowfall of 0.
  const ForecastHour h = reading(parse_forecast(no_amount));
  EXPECT_EQ(h.snowfall, 0.f);
  EXPECT_EQ(h.code, 73);
}

TEST(ForecastReader, SymbolCodes) {
  // Several symbols contain others: heavysnowshowers includes heavysnow and snowshowers, yet must
  // give 86, not 75 or 85. A change in the order of the checks shows up here.
  const std::pair<const char*, int> cases[] = {
      {"heavysnowshowers", 86}, {"lightsnowshowers", 85}, {"snowshowers", 85}, {"heavysnow", 75},
      {"lightsnow", 71},        {"snow", 73},             {"snowandthunder", 73}, {"lightsleet", 0},
      {"heavysleetshowers", 0}, {"heavyrain", 0},         {"", 0},                {"cloudy", 0},
      // Sleet rules out snow even where the symbol names both.
      {"heavysleetandsnowshowers", 0},
  };
  for (const auto& [symbol, code] : cases) EXPECT_EQ(symbol_to_code(symbol), code) << symbol;
  // The symbol is cut at its underscore before it is looked up.
  EXPECT_EQ(reading(parse_forecast(test::snow_forecast("lightsnowshowers_polartwilight", "0.1", "-1"))).code, 85);
}

TEST(ForecastReader, JsonNumberTakesTheExactKey) {
  // The gust key comes first and begins with the wind_speed name, so a search that ignored the
  // closing quote would return 7.1 for the wind. The space before 3.2 must be skipped.
  const std::string_view text = R"({"wind_speed_of_gust":7.1,"wind_speed": 3.2,"n":null,"q":"4","e":-1.5e1,"p":+2,"bad":1-2})";
  EXPECT_EQ(json_number(text, "wind_speed"), 3.2);
  EXPECT_EQ(json_number(text, "wind_speed_of_gust"), 7.1);
  EXPECT_EQ(json_number(text, "e"), -15.0);
  // A leading plus is accepted, although strict JSON does not allow it.
  EXPECT_EQ(json_number(text, "p"), 2.0);
  EXPECT_EQ(json_number(text, "n"), std::nullopt);
  EXPECT_EQ(json_number(text, "q"), std::nullopt);
  // The number must use up its whole token: 1-2 gives no value, not 1.
  EXPECT_EQ(json_number(text, "bad"), std::nullopt);
  EXPECT_EQ(json_number(text, "missing"), std::nullopt);
  // The text ends right after the colon, so the reader must stop at the end of the view.
  EXPECT_EQ(json_number(R"({"x":)", "x"), std::nullopt);
}

// An hour with what it should derive to. No amount means that it is not snowing; 0 is the lightest
// level of falling snow, so the two must stay apart. The levels are plain numbers here and are
// cast for the comparison.
struct SnowCase {
  ForecastHour hour;
  std::optional<std::uint8_t> amount;
  std::uint8_t kind;
  bool melt;
};

TEST(SnowDerivation, Boundaries) {
  // snowfall, temperature, wind, wind_dir, gust, code
  const SnowCase cases[] = {
      {{1.5f, -3, 10, 0, 50, 73}, 3, 1, false},
      {{1.5f, -3, 10, 0, 49.9f, 73}, 2, 1, false},
      {{0.5f, -3, 10, 0, 10, 73}, 1, 1, false},
      {{0.49f, -3, 10, 0, 10, 73}, 0, 1, false},
      {{0.f, -3, 10, 0, 10, 73}, 0, 1, false},  // the symbol alone counts as snow
      {{0.f, -3, 10, 0, 10, 0}, std::nullopt, 1, false},
      {{0.f, -1.5f, 10, 0, 10, 0}, std::nullopt, 1, false},
      {{0.f, -1.4f, 10, 0, 10, 0}, std::nullopt, 3, false},
      {{0.f, -6.f, 10, 0, 10, 0}, std::nullopt, 0, false},
      {{0.f, -5.9f, 10, 0, 10, 0}, std::nullopt, 1, false},
      {{0.f, 0.f, 10, 0, 10, 0}, std::nullopt, 3, false},
      {{0.f, 0.1f, 10, 0, 10, 0}, std::nullopt, 3, true},
  };
  for (const SnowCase& c : cases) {
    const WeatherSnow s = derive_snow(c.hour);
    const std::optional<AmountLevel> amount =
        c.amount ? std::optional<AmountLevel>(static_cast<AmountLevel>(*c.amount)) : std::nullopt;
    EXPECT_EQ(s.amount, amount) << c.hour.snowfall << " " << c.hour.gust << " " << int(c.hour.code);
    EXPECT_EQ(s.kind, static_cast<SnowKind>(c.kind)) << c.hour.temperature;
    EXPECT_EQ(s.melt, c.melt) << c.hour.temperature;
  }
}

// Drift is 2.5 times the wind, signed by the direction it blows from: 20 km/h from the west gives
// +50, and 100 km/h would give 250 but is held at 150. North gives no sideways push. The small
// tolerance allows for rounding in the trigonometry.
TEST(SnowDerivation, DriftAndGustiness) {
  EXPECT_NEAR(derive_snow({0, 0, 100, 270, 100, 0}).drift, 150.f, 0.01f);  // capped, not 250
  EXPECT_NEAR(derive_snow({0, 0, 100, 90, 100, 0}).drift, -150.f, 0.01f);
  EXPECT_NEAR(derive_snow({0, 0, 20, 270, 20, 0}).drift, 50.f, 0.01f);
  EXPECT_NEAR(derive_snow({0, 0, 100, 0, 100, 0}).drift, 0.f, 0.01f);
  EXPECT_NEAR(derive_snow({0, 0, -100, 270, 0, 0}).drift, 0.f, 0.01f);  // a damaged answer pushes nothing
  EXPECT_EQ(derive_snow({0, 0, 10, 0, 10, 0}).gustiness, 0.f);
  // A gust 10 km/h above a wind of 10 gives 0.5. The next lines show the ceiling of 1.5 and that a
  // gust below the wind gives 0, not a negative value.
  EXPECT_EQ(derive_snow({0, 0, 10, 0, 20, 0}).gustiness, 0.5f);
  EXPECT_EQ(derive_snow({0, 0, 10, 0, 100, 0}).gustiness, 1.5f);
  EXPECT_EQ(derive_snow({0, 0, 20, 0, 10, 0}).gustiness, 0.f);
}

TEST(ForecastRequest, CommandAndAddress) {
  const WeatherService service{"forecast.test", "geo.test", "https://korvel.test/contact"};
  const ProcessCommand c = weather_curl(service);
  EXPECT_EQ(c.program, system_program("curl"));
  EXPECT_TRUE(c.no_window);
  // curl refuses a larger answer only when it knows the size up front; the run holds it to the
  // same bound whatever curl does.
  EXPECT_EQ(c.out_limit, 200000u);
  EXPECT_THAT(c.args, ElementsAre("-q", "-sS", "-m", "15", "--max-filesize", "200000", "--proto", "=https", "-A",
                                  "Korvel/" + std::string(PROGRAM_VERSION) + " https://korvel.test/contact"));
  EXPECT_EQ(weather_user_agent({"h", "", ""}), "Korvel/" + std::string(PROGRAM_VERSION));
  EXPECT_EQ(forecast_address(service, 50.5, -3.0),
            "https://forecast.test/weatherapi/locationforecast/2.0/complete?lat=50.5&lon=-3.0");
  // 49.84999 goes down to 49.8, and -0.04 rounds to zero, which must be written 0.0 and not -0.0.
  EXPECT_EQ(forecast_address(service, 49.84999, -0.04), "https://forecast.test/weatherapi/locationforecast/2.0/complete?lat=49.8&lon=0.0");
  // 0.25 is exact in binary, so this is a true tie: halves go away from zero on both sides, where
  // rounding to even would give 0.2.
  EXPECT_EQ(round_tenth(0.25), 0.3);
  EXPECT_EQ(round_tenth(-0.25), -0.3);
}

}  // namespace
}  // namespace korvel
