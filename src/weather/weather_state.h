// What the weather thread shares with the rest of the program: the WeatherHub of the run, with
// the user's choice and requests going in and the published weather and its status coming
// out, and the four weather keys of settings.txt (auto, place, city, city.found).
#pragma once

#include <bitset>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/amount_level.h"
#include "core/snow_kind.h"
#include "core/workers.h"

namespace korvel {

// What one frame takes from the weather.
struct WeatherSnow {
  float drift = 0;      // wind push, px/s: positive when the wind blows eastwards; |drift| <= 150
  float gustiness = 0;  // 0 to 1.5: how much stronger the gusts are than the mean wind
  SnowKind kind = SnowKind::Fresh;      // DryPowder, Fresh or WetSticky, by the temperature
  std::optional<AmountLevel> amount;    // Light .. Blizzard; empty when it does not snow
  bool melt = false;                    // the air is above 0 °C
  friend bool operator==(const WeatherSnow&, const WeatherSnow&) = default;
};

// The whole published weather of the current hour.
struct WeatherNow {
  float snowfall = 0;     // precipitation mm × 0.7 when the hour's symbol is snow, else 0
  float temperature = 0;  // air temperature, °C
  float wind = 0;         // mean wind speed, km/h
  float wind_dir = 0;     // direction the wind comes from, degrees (0 north, 90 east)
  float gust = 0;         // gust speed, km/h (the mean wind when none is forecast)
  std::uint8_t code = 0;  // 0 no snow, 71/73/75 light/moderate/heavy snow, 85/86 snow showers
  WeatherSnow snow;       // derived from the fields above
};

enum class WeatherStatus : std::uint8_t {
  Live = 0,          // a usable forecast is in hand (also while Auto is off)
  Waiting = 1,       // a place is known, no usable forecast yet
  NoPosition = 2,    // Windows gave no position (yet)
  LocationOff = 3,   // location access is off
  NoCity = 4,        // the place is a typed city but the text is empty
  CityNotFound = 5,  // the city search found nothing
  NoAnswer = 6,      // the last forecast request or city search failed
};

// Outcome of the last city search.
enum class CityStatus : std::uint8_t { Found = 0, NotFound = 1, Failed = 2 };

// This computer's position from Windows.
enum class PositionState : std::uint8_t { NotTried = 0, Known = 1, AccessOff = 2, Failed = 3 };

// The place the city search found for a typed city.
struct FoundCity {
  std::string query;  // the city text it was found for (at most 80 characters)
  std::string lang;   // UI language code of the search (at most 5 characters when read back)
  std::string name;   // the place name the geocoding service gave (at most 120 characters)
  double lat = 0;     // degrees, -90 to 90
  double lon = 0;     // degrees, -180 to 180
  friend bool operator==(const FoundCity&, const FoundCity&) = default;
};

struct Position {
  double lat = 0;  // degrees, already rounded to 0.1
  double lon = 0;  // degrees, already rounded to 0.1
  std::chrono::steady_clock::time_point fixed_at;  // when Windows gave it
};

// The user's weather choice. The user-interface thread changes it; the weather thread copies it
// at the start of each cycle, so every step of a cycle sees the same choice.
struct WeatherChoice {
  bool auto_on = false;        // Auto is on (setting auto)
  bool place_is_city = false;  // the place is the typed city, not this computer
  std::string city;            // the city the user typed
};

// What the weather thread publishes; no other thread writes it.
struct WeatherReport {
  WeatherStatus status = WeatherStatus::Live;
  CityStatus city_status = CityStatus::Found;  // outcome of the last city search
  bool searching = false;                      // a city search is under way
  PositionState position = PositionState::NotTried;
  std::optional<FoundCity> found;              // the last found city, whatever text it was found for
  std::optional<WeatherNow> weather;           // none while no usable forecast is in hand
};

// A reader's copy of the choice and the report, taken under one lock. A city search that was
// asked for and not yet taken by the thread counts as under way, with its earlier outcome
// forgotten, so "searching" holds from the request until the thread's answer.
struct WeatherView {
  WeatherChoice choice;
  WeatherReport report;
};

// The four weather keys of settings.txt, in the order they are saved.
enum class WeatherKey : std::uint8_t { Auto, Place, City, Found };
constexpr std::size_t WEATHER_KEY_COUNT = 4;

// A set of those keys, by WeatherKey.
using WeatherKeys = std::bitset<WEATHER_KEY_COUNT>;

// The weather of one run: owned by run_app and handed to the frame, the tray menu, the
// settings window, the wizard and the weather thread. Requests go in (the choice, a search,
// the snowing flag), the thread takes them under the lock at the start of a cycle; the report
// comes out. The lock is held only to copy in or out.
struct WeatherHub {
  std::mutex mutex;
  std::condition_variable wake;  // wakes the thread for its next cycle at once
  bool poke = false;             // a wake-up not yet taken: one made before the thread waits is kept
  WeatherChoice choice;
  bool snowing = true;           // snow is on; set by the frame step every frame
  bool search_asked = false;     // search in the next cycle, whatever the back-off
  WeatherReport report;
  // The keys whose stored value is known (read at start-up, chosen or found since); a save
  // keeps the others as settings.txt holds them.
  WeatherKeys known = WeatherKeys().set();
};

// What the weather thread takes at the start of a cycle.
struct WeatherTake {
  WeatherChoice choice;
  bool snowing = true;
  bool search = false;   // a search was asked for since the last take
  WeatherReport report;  // the thread's own last report, with a taken search under way
};

// The four weather keys as read from a settings text.
struct WeatherSettings {
  bool auto_on = false;        // auto is exactly "1"
  bool place_is_city = false;  // place is exactly "city"
  std::string city;            // clean_text of city, at most 80 characters
  std::optional<FoundCity> found;
};

// Missing or unknown values give the defaults above, an unknown one with one log line.
WeatherSettings parse_weather_settings(std::string_view settings_text);

// city.found: lat, lon, lang, query and name joined by tabs.
std::string format_found_city(const FoundCity& city);
// Nothing for fewer than five fields, unreadable numbers or coordinates out of range.
std::optional<FoundCity> parse_found_city(std::string_view value);

// The shortest decimal that reads back to the same double, never with an exponent (50.5, 12,
// 0.0000001).
std::string format_coordinate(double v);
// An optional sign, digits with an optional point and exponent, nothing around them.
std::optional<double> parse_coordinate(std::string_view text);

// Drops control characters (U+0000..U+001F, U+007F..U+009F), keeps the first `limit`
// characters of the rest and trims white space at both ends. Malformed bytes count as U+FFFD.
std::string clean_text(std::string_view text, std::size_t limit);

struct SettingsText;

// Puts the weather keys of settings.txt as read into the hub, with which of them it knows the
// stored value of, and logs them, without starting the weather thread (for one-shot modes that
// run beside a running instance).
void read_weather_settings(WeatherHub& hub, const SettingsText& settings);

// read_weather_settings, then starts the weather thread on the hub among the workers that the
// shutdown stops and joins. The system's error text when the thread could not be started.
std::optional<std::string> load_weather_settings(WeatherHub& hub, Workers& workers, const SettingsText& settings);

// Stores auto, place, city and city.found in one settings update; a key whose stored value the
// hub does not know keeps what the file holds.
void weather_save(WeatherHub& hub);

// Switches Auto, logs a change, saves and wakes the weather thread (also when unchanged).
void set_weather_auto(WeatherHub& hub, bool on);

// Chooses the typed city (true) or this computer's position, logs a change, saves and wakes.
void set_weather_place(WeatherHub& hub, bool city);

// Makes `city` the typed city and the place, and asks for a search when no found city fits
// it, in one step. True when the text changed. Neither saves nor wakes.
bool ask_for_city(WeatherHub& hub, const std::string& city);

// The frame step's word whether snow is on.
void set_weather_snowing(WeatherHub& hub, bool snowing);

void save_and_wake_weather(WeatherHub& hub);

// Sets the poke and wakes every waiter.
void wake_weather(WeatherHub& hub);

// For the weather thread: waits until poked or the time-out passed, and clears the poke.
// True when it was poked.
bool wait_weather_wake(WeatherHub& hub, std::chrono::milliseconds timeout);

// For the weather thread: the choice, the snowing flag and a search request, taken in one step.
WeatherTake take_weather_requests(WeatherHub& hub);

// For the weather thread: makes `report` the published one.
void publish_weather(WeatherHub& hub, const WeatherReport& report);

// The readers' copy.
WeatherView weather_view(WeatherHub& hub);

// The snow of the published weather; none while Auto is off or nothing is published.
std::optional<WeatherSnow> weather_snapshot(WeatherHub& hub);

// The found city when its query equals the typed city byte for byte.
std::optional<FoundCity> found_city(const WeatherChoice& choice, const WeatherReport& report);
std::optional<FoundCity> found_city(const WeatherView& view);

}  // namespace korvel
