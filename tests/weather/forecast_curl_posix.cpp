// The forecast request through the real curl against a loopback HTTPS server that replays the
// recorded answer and the statuses the service documents.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/os.h"
#include "support/https_server_posix.h"
#include "support/weather_samples.h"
#include "weather/forecast.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// Each test gets a loopback server of its own that answers with whatever answer_ holds at that
// moment. The handler captures this and reads the member on each request, so a test chooses the
// reply by setting answer_ before it fetches.
class ForecastOverHttps : public ::testing::Test {
 protected:
  // The child curl reads CURL_CA_BUNDLE from the environment. Pointing it at the server's own CA
  // file makes certificate checking pass without turning it off.
  void SetUp() override {
    ASSERT_TRUE(server_.ok()) << server_.failure();
    os::set_env_var("CURL_CA_BUNDLE", server_.certificates().ca_file);
  }
  // The variable belongs to the whole process, so the path would otherwise carry over into later
  // tests.
  void TearDown() override { os::set_env_var("CURL_CA_BUNDLE", ""); }

  ForecastResult fetch(test::HttpsAnswer answer) {
    answer_ = std::move(answer);
    return fetch_forecast(service(), 50.5, -3.0);
  }
  WeatherService service() const { return {server_.host(), "", "https://korvel.test/contact"}; }

  // Declared before server_, so it is built first and destroyed last: the server's handler must
  // not find it gone.
  test::HttpsAnswer answer_;
  test::HttpsServer server_{[this](const test::HttpsRequest&) { return answer_; }};
};

TEST_F(ForecastOverHttps, ReadsTheRecordedAnswerAndSendsTheRequestAsTheServiceAsks) {
  const ForecastResult r = fetch({200, test::forecast_sample()});
  ASSERT_TRUE(std::holds_alternative<ForecastHour>(r)) << std::get<std::string>(r);
  EXPECT_EQ(std::get<ForecastHour>(r).temperature, 12.5f);
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/weatherapi/locationforecast/2.0/complete?lat=50.5&lon=-3.0");
  EXPECT_EQ(requests[0].header("User-Agent"), "Korvel/1.2.4 https://korvel.test/contact");
}

TEST_F(ForecastOverHttps, ADeprecatedVersionStillAnswers) {
  // 203 marks a product version that is deprecated or in beta; the body is still good.
  EXPECT_TRUE(std::holds_alternative<ForecastHour>(fetch({203, test::forecast_sample()})));
}

// The number can come only from curl's own error text, since the HTML body does not contain it.
TEST_F(ForecastOverHttps, ErrorStatusesFailWithCurlsText) {
  for (const int status : {400, 403, 429, 500}) {
    const ForecastResult r = fetch({status, "<html><body>error</body></html>", "text/html"});
    ASSERT_TRUE(std::holds_alternative<std::string>(r)) << status;
    EXPECT_THAT(std::get<std::string>(r), HasSubstr(std::to_string(status)));
  }
}

// Three different checks fail here: the parser on the pretty-printed form, the encoding check on
// 0xFF, a byte that UTF-8 never uses, and the size bound on 200001 spaces, one past 200000 before
// the good forecast even begins.
TEST_F(ForecastOverHttps, BadAnswersFail) {
  EXPECT_EQ(std::get<std::string>(fetch({200, test::pretty_forecast_sample()})), "unreadable answer");
  EXPECT_EQ(std::get<std::string>(fetch({200, "\xff\xfe{\"timeseries\":"})), "the answer is not UTF-8");
  const ForecastResult big = fetch({200, std::string(200001, ' ') + test::forecast_sample()});
  ASSERT_TRUE(std::holds_alternative<std::string>(big));
  EXPECT_THAT(std::get<std::string>(big), HasSubstr("size"));
}

TEST_F(ForecastOverHttps, AnUntrustedServerIsRefused) {
  // Replaces the path that SetUp stored. It must come before the fetch, because curl reads the
  // variable when it starts.
  os::set_env_var("CURL_CA_BUNDLE", "");
  const ForecastResult r = fetch({200, test::forecast_sample()});
  ASSERT_TRUE(std::holds_alternative<std::string>(r));
  EXPECT_THAT(std::get<std::string>(r), HasSubstr("certificate"));
}

TEST_F(ForecastOverHttps, ASlowAnswerEndsAfterFifteenSeconds) {
  const auto start = std::chrono::steady_clock::now();
  const ForecastResult r = fetch({200, test::forecast_sample(), "application/json", true, 17s});
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(std::holds_alternative<std::string>(r));
  EXPECT_THAT(std::get<std::string>(r), HasSubstr("timed out"));
  // The lower bound shows that the request really waited for about its 15 s limit; the upper one,
  // equal to the server's delay of 17 s, shows that it did not wait for the answer.
  EXPECT_GE(took, 14s);
  EXPECT_LT(took, 17s);
}

}  // namespace
}  // namespace korvel
