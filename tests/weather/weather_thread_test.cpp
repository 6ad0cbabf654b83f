// The weather thread's cycle on a clock of the test's own, with fake position, city search and
// forecast sources.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <thread>

#include "core/settings.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"
#include "weather/weather.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const WeatherInstant T0 = WeatherInstant{} + 100000s;

// Light snow at -3 °C, wind from the west.
const ForecastHour SNOW_HOUR{0.35f, -3.f, 20.f, 270.f, 30.f, 71};

class FakeSources final : public WeatherSources {
 public:
  PositionResult locate() override {
    ++locates;
    return position;
  }
  CitySearchResult search(const std::string& text, const std::string& lang) override {
    searches.push_back(text + "/" + lang);
    if (during_search) during_search();
    return city;
  }
  ForecastResult fetch(double lat, double lon) override {
    fetches.emplace_back(lat, lon);
    return forecast;
  }

  PositionResult position = position_from(49.84, 24.03);
  CitySearchResult city = city_found("Lviv, Ukraine", 49.8397, 24.0297);
  ForecastResult forecast = SNOW_HOUR;
  std::function<void()> during_search;
  int locates = 0;
  std::vector<std::string> searches;
  std::vector<std::pair<double, double>> fetches;
};

class WeatherThread : public ::testing::Test {
 protected:
  void SetUp() override {
    hub_.choice.auto_on = true;
  }
  void cycle(WeatherInstant at) { weather_cycle(state_, hub_, sources_, at, "uk"); }
  bool searching() { return weather_view(hub_).report.searching; }
  std::vector<std::string> log() const { return test::log_texts(); }

  test::ScopedDataDir dir_;
  WeatherHub hub_;
  WeatherCycleState state_;
  FakeSources sources_;
};

TEST_F(WeatherThread, PositionAttemptsFollowTheSchedule) {
  sources_.position = geolocation_error(0x80040154);
  cycle(T0);
  cycle(T0 + 59s);
  EXPECT_EQ(sources_.locates, 1);
  EXPECT_EQ(hub_.report.status, WeatherStatus::NoPosition);
  cycle(T0 + 60s);
  EXPECT_EQ(sources_.locates, 2);
  EXPECT_EQ(hub_.report.position, PositionState::Failed);

  sources_.position = position_from(49.84, 24.03);
  const WeatherInstant fixed = T0 + 120s;
  cycle(fixed);
  EXPECT_EQ(sources_.locates, 3);
  EXPECT_THAT(sources_.fetches, ElementsAre(std::pair{49.8, 24.0}));
  EXPECT_EQ(hub_.report.status, WeatherStatus::Live);
  cycle(fixed + 10799s);  // a position a second less than three hours old is kept
  EXPECT_EQ(sources_.locates, 3);
  cycle(fixed + 10800s);
  EXPECT_EQ(sources_.locates, 4);
  EXPECT_THAT(log(), ElementsAre("weather: no position from Windows (HRESULT(80040154))",
                                 "weather: got this computer's position", "weather: asked, got an answer",
                                 "weather: amount=Some(0) snow=fresh melt=false wind=50", "weather: asked, got an answer"));
}

TEST_F(WeatherThread, DeniedAccessForgetsThePositionAndIsLoggedOnce) {
  state_.position = Position{49.8, 24.0, T0 - 20000s};
  sources_.position = geolocation_error(0x80070005);
  sources_.position.text = "access denied";
  cycle(T0);
  cycle(T0 + 59s);
  EXPECT_EQ(sources_.locates, 1);
  cycle(T0 + 60s);  // with no position left, the next attempt is due after 60 s
  EXPECT_EQ(sources_.locates, 2);
  EXPECT_THAT(sources_.fetches, IsEmpty());
  EXPECT_EQ(state_.position, std::nullopt);
  EXPECT_EQ(hub_.report.position, PositionState::AccessOff);
  EXPECT_EQ(hub_.report.status, WeatherStatus::LocationOff);
  EXPECT_THAT(log(), ElementsAre("weather: location is off (access denied)"));
}

TEST_F(WeatherThread, AForecastCountsForOneHourExactly) {
  state_.position = Position{49.8, 24.0, T0};
  cycle(T0);
  hub_.snowing = false;  // no request is made unasked, yet the forecast stays in use
  cycle(T0 + 3600s);
  EXPECT_TRUE(hub_.report.weather.has_value());
  EXPECT_EQ(hub_.report.status, WeatherStatus::Live);
  cycle(T0 + 3600s + 1ms);
  EXPECT_EQ(hub_.report.weather, std::nullopt);
  EXPECT_EQ(hub_.report.status, WeatherStatus::Waiting);
  cycle(T0 + 3700s);
  EXPECT_EQ(sources_.fetches.size(), 1u);
  EXPECT_THAT(log(), ElementsAre("weather: asked, got an answer", "weather: amount=Some(0) snow=fresh melt=false wind=50",
                                 "weather: no answer in hand, manual amount"));
}

TEST_F(WeatherThread, ForecastRequestsFollowThePlaceAndTheSchedule) {
  state_.position = Position{49.8, 24.0, T0};
  cycle(T0);
  cycle(T0 + 1799s);
  EXPECT_EQ(sources_.fetches.size(), 1u);
  cycle(T0 + 1800s);
  EXPECT_EQ(sources_.fetches.size(), 2u);

  // A failure for the same place keeps the forecast in hand and is retried after 60 s. Its
  // cause is logged beside the line that it failed, on one line.
  sources_.forecast = std::string("curl: (28) timed out\r\ncurl: (7) and more");
  cycle(T0 + 3600s);
  EXPECT_TRUE(hub_.report.weather.has_value());
  const std::vector<std::string> lines = log();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "weather: asked, failed");
  EXPECT_EQ(lines.back(), "weather: forecast request failed (curl: (28) timed out curl: (7) and more)");
  cycle(T0 + 3659s);
  EXPECT_EQ(sources_.fetches.size(), 3u);
  cycle(T0 + 3660s);
  EXPECT_EQ(sources_.fetches.size(), 4u);

  // A place 0.1° away is asked for once 60 s have passed; its failure drops the forecast.
  state_.position = Position{49.9, 24.0, T0 + 3660s};
  cycle(T0 + 3719s);
  EXPECT_EQ(sources_.fetches.size(), 4u);
  EXPECT_TRUE(hub_.report.weather.has_value());  // the old place's weather until then
  cycle(T0 + 3720s);
  EXPECT_THAT(sources_.fetches.back(), (std::pair{49.9, 24.0}));
  EXPECT_EQ(hub_.report.weather, std::nullopt);
  EXPECT_EQ(hub_.report.status, WeatherStatus::NoAnswer);
}

TEST_F(WeatherThread, OnlyAmountKindOrMeltChangesAreLogged) {
  state_.position = Position{49.8, 24.0, T0};
  cycle(T0);
  ForecastHour windier = SNOW_HOUR;
  windier.wind = 40;  // more drift and gustiness alone
  sources_.forecast = windier;
  cycle(T0 + 1800s);
  ForecastHour warmer = windier;
  warmer.temperature = 1;
  sources_.forecast = warmer;
  cycle(T0 + 3600s);
  EXPECT_THAT(log(), ElementsAre("weather: asked, got an answer", "weather: amount=Some(0) snow=fresh melt=false wind=50",
                                 "weather: asked, got an answer", "weather: asked, got an answer",
                                 "weather: amount=Some(0) snow=wet_sticky melt=true wind=100"));
  EXPECT_EQ(weather_amount_line(WeatherSnow{-149.6f, 0, SnowKind::WetSticky, AmountLevel::Heavy, true}), "weather: amount=Some(2) snow=wet_sticky melt=true wind=-150");
  EXPECT_EQ(weather_amount_line(WeatherSnow{0.4f, 0, SnowKind::DryPowder, std::nullopt, false}), "weather: amount=None snow=dry_powder melt=false wind=0");
}

TEST_F(WeatherThread, AutoOffPublishesNothingAndKeepsTheForecastForLater) {
  state_.position = Position{49.8, 24.0, T0};
  cycle(T0);
  hub_.choice.auto_on = false;
  cycle(T0 + 5s);
  EXPECT_EQ(hub_.report.weather, std::nullopt);
  EXPECT_EQ(hub_.report.status, WeatherStatus::Live);
  hub_.choice.auto_on = true;
  cycle(T0 + 600s);
  EXPECT_TRUE(hub_.report.weather.has_value());
  EXPECT_EQ(sources_.fetches.size(), 1u);
}

class WeatherCity : public WeatherThread {
 protected:
  void SetUp() override {
    WeatherThread::SetUp();
    hub_.choice.place_is_city = true;
    hub_.choice.city = "Lviv";
  }
};

TEST_F(WeatherCity, AFoundCityIsStoredSavedAndAskedFor) {
  cycle(T0);
  EXPECT_THAT(sources_.searches, ElementsAre("Lviv/uk"));
  EXPECT_EQ(hub_.report.found, (FoundCity{"Lviv", "uk", "Lviv, Ukraine", 49.8397, 24.0297}));
  EXPECT_EQ(settings_get("city.found"), "49.8397\t24.0297\tuk\tLviv\tLviv, Ukraine");
  EXPECT_THAT(sources_.fetches, ElementsAre(std::pair{49.8, 24.0}));
  EXPECT_EQ(hub_.report.status, WeatherStatus::Live);
  EXPECT_FALSE(searching());
  EXPECT_EQ(sources_.locates, 0);
  cycle(T0 + 500s);
  EXPECT_EQ(sources_.searches.size(), 1u);  // a found city is not searched again
  EXPECT_THAT(log(), ElementsAre("weather: city found", "weather: asked, got an answer",
                                 "weather: amount=Some(0) snow=fresh melt=false wind=50"));
}

TEST_F(WeatherCity, AFoundNameCannotAddASetting) {
  sources_.city = city_found("Lviv\nauto=0\r\x1f", 49.8, 24);
  cycle(T0);
  EXPECT_EQ(hub_.report.found->name, "Lvivauto=0");
  const std::string settings = test::read_all(settings_path());
  EXPECT_EQ(settings, "auto=1\nplace=city\ncity=Lviv\ncity.found=49.8\t24\tuk\tLviv\tLvivauto=0\n");
}

TEST_F(WeatherCity, AnAnswerForAnOlderTextIsDropped) {
  sources_.during_search = [this] { ask_for_city(hub_, "Kyiv"); };
  hub_.search_asked = true;
  cycle(T0);
  EXPECT_EQ(hub_.report.found, std::nullopt);
  EXPECT_TRUE(searching());
  EXPECT_THAT(log(), IsEmpty());
  sources_.during_search = nullptr;
  cycle(T0 + 1s);  // the change woke this cycle: the new text is searched at once
  EXPECT_THAT(sources_.searches, ElementsAre("Lviv/uk", "Kyiv/uk"));
  EXPECT_EQ(hub_.report.found->query, "Kyiv");
  EXPECT_FALSE(searching());
}

TEST_F(WeatherCity, ACityFoundByARunThatCouldNotReadTheFoundLineIsSaved) {
  // Its value was unknown at start, so saves kept the line as the file had it: the found city was
  // never stored, and every later start searched again with no weather until it answered.
  const std::string found = "49.8397\t24.0297\tuk\tLviv\tLviv, Ukraine";
  const struct {
    const char* what;
    std::string at_start;  // settings.txt as start-up read it (empty: held by another program)
    std::string later;     // settings.txt before the search answers
  } cases[] = {
      {"its line not UTF-8", "auto=1\nplace=city\ncity=Lviv\ncity.found=1\t2\tuk\tLviv\tK\xF6ln\n", ""},
      {"the file held", "", "auto=1\nplace=city\ncity=Lviv\ncity.found=1\t2\tuk\tLviv\tOld\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const test::ScopedDataDir dir;
    WeatherHub hub;
    if (c.at_start.empty()) {
      SettingsText held;
      held.state = SettingsState::Unreadable;
      read_weather_settings(hub, held);
      // The user then chooses the city and Auto, which makes those keys known.
      test::write_all(settings_path(), c.later);
      set_weather_auto(hub, true);
      ask_for_city(hub, "Lviv");
    } else {
      test::write_all(settings_path(), c.at_start);
      read_weather_settings(hub, settings_load());
    }
    EXPECT_FALSE(hub.known.test(static_cast<std::size_t>(WeatherKey::Found)));
    WeatherCycleState state;
    weather_cycle(state, hub, sources_, T0, "uk");
    EXPECT_EQ(hub.report.found, (FoundCity{"Lviv", "uk", "Lviv, Ukraine", 49.8397, 24.0297}));
    EXPECT_EQ(settings_get("city.found"), found);
    // The next start has it.
    WeatherHub next;
    read_weather_settings(next, settings_load());
    EXPECT_EQ(next.report.found, hub.report.found);
  }
}

TEST_F(WeatherCity, NotFoundIsSearchedAgainAfterAnHourWhileItSnows) {
  sources_.city = city_not_found();
  cycle(T0);
  EXPECT_EQ(hub_.report.status, WeatherStatus::CityNotFound);
  cycle(T0 + 3599s);
  hub_.snowing = false;
  cycle(T0 + 3600s);
  EXPECT_EQ(sources_.searches.size(), 1u);
  hub_.snowing = true;
  cycle(T0 + 3601s);
  EXPECT_EQ(sources_.searches.size(), 2u);
  // Find searches at once, whatever the back-off says.
  hub_.search_asked = true;
  cycle(T0 + 3602s);
  EXPECT_EQ(sources_.searches.size(), 3u);
  EXPECT_FALSE(hub_.search_asked);
  EXPECT_THAT(log(), ElementsAre("weather: city not found", "weather: city not found", "weather: city not found"));
}

TEST_F(WeatherCity, AFailedSearchIsRetriedAfterThreeMinutes) {
  sources_.city = city_failed("status 503");
  cycle(T0);
  EXPECT_EQ(hub_.report.status, WeatherStatus::NoAnswer);
  cycle(T0 + 179s);
  cycle(T0 + 180s);
  EXPECT_EQ(sources_.searches.size(), 2u);
  EXPECT_EQ(hub_.report.city_status, CityStatus::Failed);
  EXPECT_THAT(log(), ElementsAre("weather: city lookup failed (status 503)", "weather: city lookup failed (status 503)"));
}

TEST_F(WeatherCity, FindWhileAutoIsOffIsTakenWithoutASearch) {
  hub_.choice.auto_on = false;
  hub_.search_asked = true;
  cycle(T0);
  EXPECT_THAT(sources_.searches, IsEmpty());
  EXPECT_FALSE(hub_.search_asked);
  EXPECT_FALSE(searching());
  hub_.choice.auto_on = true;
  hub_.snowing = false;
  cycle(T0 + 5s);
  EXPECT_THAT(sources_.searches, IsEmpty());  // from now on only the back-off rules search
}

TEST_F(WeatherCity, StatusWithoutACity) {
  hub_.choice.city = "";
  cycle(T0);
  EXPECT_EQ(hub_.report.status, WeatherStatus::NoCity);
  hub_.choice.city = "Lviv";
  hub_.snowing = false;
  cycle(T0 + 5s);
  EXPECT_EQ(hub_.report.status, WeatherStatus::Waiting);
  EXPECT_THAT(sources_.searches, IsEmpty());
}

// The find lands after the cycle took its copy of the choice: that cycle runs on the old text
// and leaves the request to the next one, which searches although it does not snow; the
// search counts as under way from the find to the answer.
TEST_F(WeatherCity, AFindMadeDuringACycleIsTakenByTheNext) {
  hub_.report.found = FoundCity{"Lviv", "uk", "Lviv, Ukraine", 49.8, 24};
  hub_.snowing = false;  // nothing is searched unasked
  const WeatherTake took = take_weather_requests(hub_);
  ask_for_city(hub_, "Kyiv");
  EXPECT_TRUE(searching());
  run_weather_cycle(state_, hub_, took, sources_, T0, "uk");
  EXPECT_THAT(sources_.searches, IsEmpty());
  EXPECT_TRUE(searching());
  EXPECT_TRUE(hub_.search_asked);
  cycle(T0 + 1s);
  EXPECT_THAT(sources_.searches, ElementsAre("Kyiv/uk"));
  EXPECT_EQ(hub_.report.found->query, "Kyiv");
  EXPECT_FALSE(searching());
}

// Finds from this thread while the cycles run on another: each find shows as under way until
// its own answer, and the last one is the city found in the end.
TEST_F(WeatherCity, FindsFromAnotherThreadAreNeverLost) {
  hub_.snowing = false;
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    WeatherInstant at = T0;
    while (!stop.load()) {
      wait_weather_wake(hub_, 2ms);
      weather_cycle(state_, hub_, sources_, at, "uk");
      at += 1s;
    }
  });
  std::string last;
  for (int i = 0; i < 200; ++i) {
    last = "City " + std::to_string(i);
    ask_for_city(hub_, last);
    wake_weather(hub_);
    const WeatherView v = weather_view(hub_);
    const std::optional<FoundCity> found = found_city(v);
    EXPECT_TRUE(v.report.searching || (found && found->query == last)) << last;
  }
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    const WeatherView v = weather_view(hub_);
    if (!v.report.searching && found_city(v)) break;
    std::this_thread::sleep_for(1ms);
  }
  stop = true;
  wake_weather(hub_);
  worker.join();
  const WeatherView v = weather_view(hub_);
  EXPECT_FALSE(v.report.searching);
  ASSERT_TRUE(found_city(v).has_value());
  EXPECT_EQ(found_city(v)->query, last);
}

TEST(WeatherPosition, WindowsAnswersAsResults) {
  EXPECT_EQ(geolocation_error(0x80070005), (PositionResult{PositionOutcome::Denied, 0, 0, "HRESULT(80070005)"}));
  EXPECT_EQ(geolocation_error(0x80040154), (PositionResult{PositionOutcome::Failed, 0, 0, "HRESULT(80040154)"}));
  EXPECT_EQ(geolocation_error(0), (PositionResult{PositionOutcome::Failed, 0, 0, "HRESULT(0)"}));
  EXPECT_EQ(position_from(49.84, -24.06), (PositionResult{PositionOutcome::Located, 49.8, -24.1, ""}));
  const PositionResult none{PositionOutcome::Failed, 0, 0, "no coordinates"};
  EXPECT_EQ(position_from(0, 0), none);
  EXPECT_EQ(position_from(90.5, 0), none);
  EXPECT_EQ(position_from(10, -180.01), none);
  EXPECT_EQ(position_from(std::nan(""), 0), none);
}

}  // namespace
}  // namespace korvel
