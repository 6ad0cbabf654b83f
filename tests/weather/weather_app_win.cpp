// korvel.exe with Auto on and a typed city, the stand-in curl answering: the city is found,
// the forecast asked for and its snow applied, and the found city saved.
#include <windows.h>
#include <tlhelp32.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/handles_win.h"
#include "core/settings.h"
#include "support/desktop_win.h"
#include "support/fake_curl_win.h"
#include "support/korvel_app_win.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"
#include "support/weather_samples.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The messages of the log, without their time stamps.
std::vector<std::string> log_messages(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::string text = test::read_all(path);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::size_t close = line.find("] ");
    lines.push_back(close == std::string::npos ? line : line.substr(close + 2));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

bool has_line(const std::vector<std::string>& lines, std::string_view text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

TEST(WeatherApp, AutoFollowsTheForecastOfATypedCity) {
  ASSERT_TRUE(std::filesystem::exists(test::korvel_exe()));
  test::ScopedDataDir dir;
  test::FakeCurl curl;
  curl.answer("geocode", R"({"name":"Lviv, Ukraine","lat":49.8397,"lon":24.0297})");
  curl.answer("complete", test::snow_forecast("heavysnow", "2.5", "-8.0"));
  const std::filesystem::path data = dir.base() / "Korvel";
  test::write_all(data / "settings.txt", "auto=1\nplace=city\ncity=Lviv\n");

  // The run lasts until the test closes it: the search and the forecast each start the stand-in
  // curl, a new Wine process that a slow machine busy on every core takes seconds to start, so
  // a run that ended by itself soon after the first cycle could end before the answers came.
  const UniqueHandle korvel = test::start_korvel(L"--cpu --exit-after 240");
  ASSERT_TRUE(korvel);
  const test::EndIfRunning end{korvel.get()};
  // The first cycle runs 5 s after start: the search, then the forecast, in that one cycle.
  const std::string amount = "weather: amount=Some(2) snow=dry_powder melt=false wind=-7";
  std::vector<std::string> log;
  for (auto waited = 0ms; waited < 120s && !has_line(log, amount); waited += 200ms) {
    std::this_thread::sleep_for(200ms);
    log = log_messages(data / "korvel.log");
  }
  PostMessageW(test::process_window(GetProcessId(korvel.get()), L"KorvelTray"), WM_CLOSE, 0, 0);
  EXPECT_TRUE(has_line(log, "weather: auto=1 place=city"));
  EXPECT_TRUE(has_line(log, "weather: city found"));
  EXPECT_TRUE(has_line(log, "weather: asked, got an answer"));
  EXPECT_TRUE(has_line(log, amount));
  EXPECT_EQ(test::wait_exit(korvel, 60000), std::optional<DWORD>(0));

  const std::string settings = test::read_all(data / "settings.txt");
  const std::optional<std::string> found = settings_text_get(settings, "city.found");
  ASSERT_TRUE(found.has_value()) << settings;
  EXPECT_THAT(*found, HasSubstr("49.8397\t24.0297\t"));
  EXPECT_THAT(*found, HasSubstr("\tLviv\tLviv, Ukraine"));

  const auto calls = curl.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_THAT(calls[0].back(), HasSubstr("/geocode?q=Lviv&lang="));
  EXPECT_THAT(calls[1].back(), HasSubstr("/weatherapi/locationforecast/2.0/complete?lat=49.8&lon=24.0"));
}

// The stand-in curl processes running in the test's prefix (a wineserver of its own: none of
// another test exe's).
std::size_t running_curls() {
  std::size_t n = 0;
  const UniqueHandle held(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  const HANDLE snapshot = held.get();
  if (snapshot == INVALID_HANDLE_VALUE) return n;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (_wcsicmp(entry.szExeFile, L"curl.exe") == 0) ++n;
  }
  return n;
}

// A city search whose curl never answers, ended by a quit from the tray or by the program's
// death: only the program's own end of the request stops that curl.
TEST(WeatherApp, NoCurlOutlivesAProgramThatQuitsOrDiesDuringARequest) {
  enum class End { Quit, Killed };
  for (const End end : {End::Quit, End::Killed}) {
    SCOPED_TRACE(end == End::Quit ? "quit" : "killed");
    test::ScopedDataDir dir;
    test::FakeCurl curl;
    curl.hang("geocode");
    test::write_all(dir.base() / "Korvel" / "settings.txt", "auto=1\nplace=city\ncity=Lviv\nintro=1\nwelcomed=1\n");
    test::TrayApp app;
    ASSERT_TRUE(test::start_with_tray(app, L"--cpu --exit-after 240"));
    // The first cycle runs 5 s after start and begins with the search.
    ASSERT_TRUE(test::wait_for("the city search under way", [&] { return curl.calls().size() == 1 && running_curls() == 1; }));
    if (end == End::Quit) {
      PostMessageW(app.tray, WM_CLOSE, 0, 0);
      EXPECT_EQ(test::wait_exit(app.process, 60000), std::optional<DWORD>(0));
      // The stop ended the request at once: the weather thread was joined within the shutdown's
      // bound, which a thread waiting on that curl never is.
      const std::vector<std::string> log = test::log_texts();
      EXPECT_TRUE(has_line(log, "weather: city lookup failed (cancelled, so it was ended)"));
      EXPECT_THAT(log, Not(Contains(HasSubstr("the weather thread did not stop"))));
      EXPECT_THAT(log, Contains(AllOf(StartsWith("shut down in "), Not(HasSubstr("still running")))));
    } else {
      TerminateProcess(app.process.get(), 1);
      EXPECT_EQ(test::wait_exit(app.process, 60000), std::optional<DWORD>(1));
    }
    EXPECT_TRUE(test::wait_for("the end of the program's curl", [] { return running_curls() == 0; }));
  }
}

}  // namespace
}  // namespace korvel
