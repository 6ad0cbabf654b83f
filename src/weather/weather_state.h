// What the weather thread shares with the rest of the program: the published weather and its
// status, the typed and the found city, this computer's last position, the flags the user
// interface sets, the thread's wake-up, and the four weather keys of settings.txt (auto,
// place, city, city.found). Every value is process-wide and exists once; each lock guards one
// value and is held only to copy it in or out.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/locked.h"
#include "core/workers.h"

namespace korvel {

// What one frame takes from the weather.
struct WeatherSnow {
  float drift = 0;      // wind push, px/s: positive when the wind blows eastwards; |drift| <= 150
  float gustiness = 0;  // 0 to 1.5: how much stronger the gusts are than the mean wind
  std::uint8_t kind = 1;                // snow kind index: 0 dry_powder, 1 fresh or 3 wet_sticky
  std::optional<std::uint8_t> amount;   // 0 light .. 3 blizzard; empty when it does not snow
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

// The poke that starts the weather thread's next cycle at once. A poke made before the thread
// waits is kept until it waits.
struct WeatherWake {
  std::mutex mutex;
  std::condition_variable cv;
  bool poke = false;
};

extern std::atomic<bool> WEATHER_ON;           // Auto is on (setting auto)
extern std::atomic<bool> PLACE_IS_CITY;        // the place is the typed city, not this computer
extern std::atomic<bool> SNOWING_FOR_WEATHER;  // snow is on; set by the frame step every frame
extern std::atomic<WeatherStatus> WEATHER_STATUS;
extern std::atomic<bool> CITY_SEARCH_REQUESTED;  // search in the next cycle, whatever the back-off
extern std::atomic<bool> CITY_SEARCHING;         // a city search is under way
extern std::atomic<CityStatus> CITY_STATUS;
extern std::atomic<PositionState> POSITION_STATE;
extern Locked<std::string> CITY_TEXT;  // the city the user typed
extern Locked<std::optional<FoundCity>> FOUND_CITY;
extern Locked<std::optional<Position>> POSITION;
extern Locked<std::optional<WeatherNow>> WEATHER_NOW;  // none while no usable forecast is in hand
extern WeatherWake WEATHER_WAKE;

// The four weather keys as read from a settings text.
struct WeatherSettings {
  bool auto_on = false;        // auto is exactly "1"
  bool place_is_city = false;  // place is exactly "city"
  std::string city;            // clean_text of city, at most 80 characters
  std::optional<FoundCity> found;
};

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

// Reads the weather keys of settings.txt into the shared state and logs them, without
// starting the weather thread (for one-shot modes that run beside a running instance).
void read_weather_settings();

// read_weather_settings, then starts the weather thread among the workers that the shutdown
// stops and joins. The system's error text when the thread could not be started.
std::optional<std::string> load_weather_settings(Workers& workers);

// Stores auto, place, city and city.found in one settings update.
void weather_save();

// Switches Auto, logs a change, saves and wakes the weather thread (also when unchanged).
void set_weather_auto(bool on);

// Chooses the typed city (true) or this computer's position, logs a change, saves and wakes.
void set_weather_place(bool city);

void save_and_wake_weather();

// Sets the poke and wakes every waiter.
void wake_weather();

// For the weather thread: waits until poked or the time-out passed, and clears the poke.
// True when it was poked.
bool wait_weather_wake(std::chrono::milliseconds timeout);

// The snow of the published weather; none while Auto is off or nothing is published.
std::optional<WeatherSnow> weather_snapshot();

// The stored found city when its query equals the current city text byte for byte.
std::optional<FoundCity> found_city();

std::string city_text();

}  // namespace korvel
