// The forecast request and the city search through the real curl against a loopback HTTPS
// server that replays the recorded answers and the statuses the services give.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/os.h"
#include "core/process.h"
#include "core/settings.h"
#include "core/version.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"
#include "support/https_server_posix.h"
#include "support/weather_samples.h"
#include "weather/city_search.h"
#include "weather/forecast.h"
#include "weather/weather.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

class ForecastOverHttps : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.ok()) << server_.failure();
    os::set_env_var("CURL_CA_BUNDLE", server_.certificates().ca_file);
  }
  void TearDown() override { os::set_env_var("CURL_CA_BUNDLE", ""); }

  ForecastResult fetch(test::HttpsAnswer answer) {
    answer_ = std::move(answer);
    return fetch_forecast(service(), 50.5, -3.0);
  }
  CitySearchResult search(test::HttpsAnswer answer, std::string_view city = "Lviv") {
    answer_ = std::move(answer);
    return city_search(service(), city, "uk");
  }
  WeatherService service() const { return {server_.host(), server_.host(), "https://korvel.test/contact"}; }

  test::HttpsAnswer answer_;
  std::function<test::HttpsAnswer(const test::RecordedRequest&)> server_handler_;
  test::HttpsServer server_{[this](const test::RecordedRequest& r) { return server_handler_ ? server_handler_(r) : answer_; }};
};

TEST_F(ForecastOverHttps, ReadsTheRecordedAnswerAndSendsTheRequestAsTheServiceAsks) {
  const ForecastResult r = fetch({200, test::forecast_sample()});
  ASSERT_TRUE(std::holds_alternative<ForecastHour>(r)) << std::get<std::string>(r);
  EXPECT_EQ(std::get<ForecastHour>(r).temperature, 12.5f);
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/weatherapi/locationforecast/2.0/complete?lat=50.5&lon=-3.0");
  EXPECT_EQ(requests[0].header("User-Agent"), "Korvel/" + std::string(PROGRAM_VERSION) + " https://korvel.test/contact");
}

TEST_F(ForecastOverHttps, ADeprecatedVersionStillAnswers) {
  // 203 marks a product version that is deprecated or in beta; the body is still good.
  EXPECT_TRUE(std::holds_alternative<ForecastHour>(fetch({203, test::forecast_sample()})));
}

TEST_F(ForecastOverHttps, ErrorStatusesFailWithCurlsText) {
  for (const int status : {400, 403, 429, 500}) {
    const ForecastResult r = fetch({status, "<html><body>error</body></html>", "text/html"});
    ASSERT_TRUE(std::holds_alternative<std::string>(r)) << status;
    EXPECT_THAT(std::get<std::string>(r), HasSubstr(std::to_string(status)));
  }
}

TEST_F(ForecastOverHttps, BadAnswersFail) {
  EXPECT_EQ(std::get<std::string>(fetch({200, test::pretty_forecast_sample()})), "unreadable answer");
  EXPECT_EQ(std::get<std::string>(fetch({200, "\xff\xfe{\"timeseries\":"})), "the answer is not UTF-8");
  const ForecastResult big = fetch({200, std::string(200001, ' ') + test::forecast_sample()});
  ASSERT_TRUE(std::holds_alternative<std::string>(big));
  EXPECT_THAT(std::get<std::string>(big), HasSubstr("size"));
}

TEST_F(ForecastOverHttps, AnAnswerWithoutALengthIsEndedAtTheBound) {
  // This curl ignores --max-filesize when the answer gives no length, and took a long one into
  // memory for all of its 15 s (the process grew by hundreds of megabytes).
  test::HttpsAnswer long_answer{200, std::string(65536, ' ')};
  long_answer.send_length = false;
  long_answer.extra = 64 << 20;
  const ForecastResult r = fetch(long_answer);
  ASSERT_TRUE(std::holds_alternative<std::string>(r));
  EXPECT_EQ(std::get<std::string>(r), "more than 200000 bytes of output, so it was ended");
  const CitySearchResult city = search(long_answer);
  EXPECT_EQ(city.outcome, CityOutcome::Failed);
  EXPECT_EQ(city.failure, "more than 200004 bytes of output, so it was ended");
}

TEST_F(ForecastOverHttps, AnUntrustedServerIsRefused) {
  os::set_env_var("CURL_CA_BUNDLE", "");
  const ForecastResult r = fetch({200, test::forecast_sample()});
  ASSERT_TRUE(std::holds_alternative<std::string>(r));
  EXPECT_THAT(std::get<std::string>(r), HasSubstr("certificate"));
}

// curl's own limit of 15 s ends the request. The server would answer only after 40 s, and the
// process runner ends curl at its 30 s: a request without curl's limit ends there, at the
// earliest. The upper bound leaves 10 s for starting curl and its TLS set-up, which take well
// under a second here and a few seconds on a slow machine busy on every core.
TEST_F(ForecastOverHttps, ASlowAnswerEndsAfterFifteenSeconds) {
  const auto start = std::chrono::steady_clock::now();
  const ForecastResult r = fetch({200, test::forecast_sample(), "application/json", true, 40s});
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(std::holds_alternative<std::string>(r));
  EXPECT_THAT(std::get<std::string>(r), HasSubstr("timed out"));
  EXPECT_GE(took, 14s);
  EXPECT_LT(took, 25s) << "took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                       << " ms: curl's limit is 15 s, the runner's 30 s";
}

// The weather thread's stop ends a request under way at once: the server takes its request and
// never answers, and the cancel comes once it holds it.
TEST_F(ForecastOverHttps, ACancelEndsARequestThatIsNeverAnswered) {
  server_handler_ = [](const test::RecordedRequest&) {
    test::HttpsAnswer never{200, test::forecast_sample()};
    never.delay = std::chrono::hours(1);
    return never;
  };
  const auto cancelled_once_asked = [&](auto request) {
    ProcessCancel cancel;
    const std::size_t before = server_.requests().size();
    std::thread canceller([&] {
      for (int i = 0; i < 6000 && server_.requests().size() == before; ++i) std::this_thread::sleep_for(10ms);
      cancel.cancel();
    });
    auto result = request(&cancel);
    canceller.join();
    return result;
  };
  const ForecastResult forecast = cancelled_once_asked([&](const ProcessCancel* c) { return fetch_forecast(service(), 50.5, -3.0, c); });
  ASSERT_TRUE(std::holds_alternative<std::string>(forecast));
  EXPECT_EQ(std::get<std::string>(forecast), "cancelled, so it was ended");
  const CitySearchResult city = cancelled_once_asked([&](const ProcessCancel* c) { return city_search(service(), "Lviv", "en", c); });
  EXPECT_EQ(city.outcome, CityOutcome::Failed);
  EXPECT_EQ(city.failure, "cancelled, so it was ended");
  EXPECT_EQ(server_.requests().size(), 2u);
}

TEST_F(ForecastOverHttps, CitySearchReadsTheStatusThatCurlAppends) {
  const CitySearchResult found = search({200, R"({"name":"Львів","lat":49.8397,"lon":24.0297})"}, " São Paulo ");
  EXPECT_EQ(found.outcome, CityOutcome::Found) << found.failure;
  EXPECT_EQ(found.name, "Львів");
  EXPECT_EQ(found.lat, 49.8397);
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/geocode?q=S%C3%A3o%20Paulo&lang=uk");
  EXPECT_EQ(requests[0].header("User-Agent"), "Korvel/" + std::string(PROGRAM_VERSION) + " https://korvel.test/contact");

  EXPECT_EQ(search({404, R"({"error":"no such place"})"}).outcome, CityOutcome::NotFound);
  EXPECT_EQ(search({404, "<html>no</html>", "text/html"}).failure, "status 404");
  EXPECT_EQ(search({500, "{}"}).failure, "status 500");
  EXPECT_EQ(search({200, R"([{"name":"Lviv","lat":"49.8","lon":"24.0"}])"}).failure, "unreadable answer");
}

TEST_F(ForecastOverHttps, CitySearchWithoutAnAnswerCarriesCurlsError) {
  const WeatherService closed{"127.0.0.1:1", "127.0.0.1:1", ""};
  const CitySearchResult r = city_search(closed, "Lviv", "en");
  EXPECT_EQ(r.outcome, CityOutcome::Failed);
  EXPECT_THAT(r.failure, HasSubstr("curl: (7)"));
  EXPECT_EQ(city_search({server_.host(), "", ""}, "Lviv", "en").failure, "no geocoding host in this build");
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(ForecastOverHttps, AutoFollowsTheForecastOfATypedCityEndToEnd) {
  test::ScopedDataDir dir;
  WeatherHub hub;
  hub.choice = WeatherChoice{true, true, "Lviv"};
  const std::string forecast = test::snow_forecast("heavysnow", "2.5", "-8.0");
  server_handler_ = [&](const test::RecordedRequest& r) -> test::HttpsAnswer {
    if (r.path.starts_with("/geocode?")) return {200, R"({"name":"Lviv, Ukraine","lat":49.8397,"lon":24.0297})"};
    return {200, forecast};
  };
  ServiceWeatherSources sources(service());
  WeatherCycleState state;
  weather_cycle(state, hub, sources, WeatherInstant{} + std::chrono::hours(1000), "uk");
  EXPECT_THAT(test::log_texts(), ::testing::ElementsAre("weather: city found", "weather: asked, got an answer",
                                                        "weather: amount=Some(2) snow=dry_powder melt=false wind=-7"));
  EXPECT_EQ(settings_get("city.found"), "49.8397\t24.0297\tuk\tLviv\tLviv, Ukraine");
  EXPECT_EQ(weather_snapshot(hub)->amount, AmountLevel::Heavy);
  EXPECT_EQ(hub.report.status, WeatherStatus::Live);
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/geocode?q=Lviv&lang=uk");
  EXPECT_EQ(requests[1].path, "/weatherapi/locationforecast/2.0/complete?lat=49.8&lon=24.0");
}

}  // namespace
}  // namespace korvel
