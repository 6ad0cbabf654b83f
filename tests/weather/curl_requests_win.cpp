// The forecast request and the city search under Wine, through the stand-in curl.exe in the
// test prefix's system32: the exact argument lists and the answers read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/version.h"
#include "support/fake_curl_win.h"
#include "support/weather_samples.h"
#include "weather/city_search.h"
#include "weather/forecast.h"

namespace korvel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

const WeatherService SERVICE{"forecast.test", "geocode.test", "https://korvel.test/contact"};

TEST(CurlRequestsUnderWine, TheForecastRequestAndItsArguments) {
  test::FakeCurl curl;
  curl.answer("complete", test::snow_forecast("lightsnowshowers_day", "1.0", "-3.0"));
  const ForecastResult r = fetch_forecast(SERVICE, 50.5, -3.0);
  ASSERT_TRUE(std::holds_alternative<ForecastHour>(r)) << std::get<std::string>(r);
  EXPECT_EQ(std::get<ForecastHour>(r).code, 85);
  EXPECT_THAT(curl.calls(), ElementsAre(ElementsAre("-q", "-sS", "-m", "15", "--max-filesize", "200000", "--proto", "=https", "-A",
                                                    "Korvel/" + std::string(PROGRAM_VERSION) + " https://korvel.test/contact", "-f",
                                                    "https://forecast.test/weatherapi/locationforecast/2.0/complete?lat=50.5&lon=-3.0")));

  curl.answer("complete", "<html>Forbidden</html>", 403);
  EXPECT_EQ(std::get<std::string>(fetch_forecast(SERVICE, 50.5, -3.0)), "curl: (22) The requested URL returned error: 403");
  curl.answer("complete", std::string(200001, ' '));
  EXPECT_EQ(std::get<std::string>(fetch_forecast(SERVICE, 50.5, -3.0)), "curl: (63) Maximum file size exceeded");
  curl.answer("complete", test::pretty_forecast_sample());
  EXPECT_EQ(std::get<std::string>(fetch_forecast(SERVICE, 50.5, -3.0)), "unreadable answer");
}

TEST(CurlRequestsUnderWine, TheCitySearchAndItsArguments) {
  test::FakeCurl curl;
  curl.answer("geocode", R"({"name":"São Paulo, Brasil","lat":-23.55,"lon":-46.63})");
  const CitySearchResult r = city_search(SERVICE, " São Paulo ", "uk");
  EXPECT_EQ(r.outcome, CityOutcome::Found) << r.failure;
  EXPECT_EQ(r.name, "São Paulo, Brasil");
  EXPECT_THAT(curl.calls(), ElementsAre(ElementsAre("-q", "-sS", "-m", "15", "--max-filesize", "200000", "--proto", "=https", "-A",
                                                    "Korvel/" + std::string(PROGRAM_VERSION) + " https://korvel.test/contact", "-w", "\\n%{http_code}",
                                                    "https://geocode.test/geocode?q=S%C3%A3o%20Paulo&lang=uk")));
  curl.answer("geocode", R"({"error":"no such place"})", 404);
  EXPECT_EQ(city_search(SERVICE, "Nowhere", "en").outcome, CityOutcome::NotFound);
  // A city with quotes and a line break is only ever a part of the encoded address.
  city_search(SERVICE, "a\"b\nc", "en");
  EXPECT_EQ(curl.calls().back().back(), "https://geocode.test/geocode?q=a%22b%0Ac&lang=en");
}

TEST(CurlRequestsUnderWine, AnAnswerWithoutALengthIsEndedAtTheBound) {
  // An older curl ignores --max-filesize for such an answer and grew the program from 65 to
  // 341 MB in 30 s.
  test::FakeCurl curl;
  curl.answer_endless("complete", std::string(65536, ' '), 64 << 20);
  EXPECT_EQ(std::get<std::string>(fetch_forecast(SERVICE, 50.5, -3.0)), "more than 200000 bytes of output, so it was ended");
  curl.answer_endless("geocode", std::string(65536, ' '), 64 << 20);
  EXPECT_EQ(city_search(SERVICE, "Lviv", "en").failure, "more than 200004 bytes of output, so it was ended");
}

TEST(CurlRequestsUnderWine, NoAnswerCarriesCurlsError) {
  test::FakeCurl curl;  // no answer files: the host cannot be reached
  const CitySearchResult r = city_search(SERVICE, "Lviv", "en");
  EXPECT_EQ(r.failure, "curl: (6) Could not resolve host: geocode.test");
  EXPECT_THAT(std::get<std::string>(fetch_forecast(SERVICE, 1, 2)), HasSubstr("Could not resolve host"));
}

}  // namespace
}  // namespace korvel
