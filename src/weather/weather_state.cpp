#include "weather/weather_state.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "core/log.h"
#include "core/settings.h"
#include "core/text.h"
#include "weather/weather.h"

namespace korvel {

std::atomic<bool> WEATHER_ON{false};
std::atomic<bool> PLACE_IS_CITY{false};
std::atomic<bool> SNOWING_FOR_WEATHER{true};
std::atomic<WeatherStatus> WEATHER_STATUS{WeatherStatus::Live};
std::atomic<bool> CITY_SEARCH_REQUESTED{false};
std::atomic<bool> CITY_SEARCHING{false};
std::atomic<CityStatus> CITY_STATUS{CityStatus::Found};
std::atomic<PositionState> POSITION_STATE{PositionState::NotTried};
Locked<std::string> CITY_TEXT;
Locked<std::optional<FoundCity>> FOUND_CITY;
Locked<std::optional<Position>> POSITION;
Locked<std::optional<WeatherNow>> WEATHER_NOW;
WeatherWake WEATHER_WAKE;

namespace {

constexpr std::size_t CITY_LIMIT = 80;
constexpr std::size_t LANG_LIMIT = 5;
constexpr std::size_t NAME_LIMIT = 120;

const char* place_word(bool city) { return city ? "city" : "here"; }

// Length of the UTF-8 sequence that starts with this byte; the text is already well formed.
std::size_t utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

char32_t utf8_char(std::string_view s) {
  const auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[i])); };
  switch (s.size()) {
    case 1: return b(0);
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

std::vector<std::string_view> split_tabs(std::string_view value) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = value.find('\t', start);
    if (tab == std::string_view::npos) {
      fields.push_back(value.substr(start));
      return fields;
    }
    fields.push_back(value.substr(start, tab - start));
    start = tab + 1;
  }
}

void apply_weather_settings(const WeatherSettings& s) {
  WEATHER_ON.store(s.auto_on);
  PLACE_IS_CITY.store(s.place_is_city);
  CITY_TEXT.replace(s.city);
  FOUND_CITY.replace(s.found);
  log_line(fmt::format("weather: auto={} place={}", s.auto_on ? 1 : 0, place_word(s.place_is_city)));
}

}  // namespace

std::string clean_text(std::string_view text, std::size_t limit) {
  // Through UTF-16 and back, so malformed bytes become U+FFFD and the walk below is safe.
  std::u16string units = wide(text);
  units.pop_back();
  const std::string valid = narrow(units);
  std::string kept;
  std::size_t count = 0;
  for (std::size_t i = 0; i < valid.size() && count < limit;) {
    const std::size_t n = utf8_length(static_cast<unsigned char>(valid[i]));
    const std::string_view ch(valid.data() + i, n);
    i += n;
    if (is_control(utf8_char(ch))) continue;
    kept.append(ch);
    ++count;
  }
  return std::string(trim_ws(kept));
}

std::string format_coordinate(double v) {
  std::array<char, 512> buf;
  // Fixed notation without a precision is the shortest text that reads back exactly.
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed);
  if (r.ec != std::errc()) return "0";
  return std::string(buf.data(), r.ptr);
}

std::optional<double> parse_coordinate(std::string_view text) {
  // from_chars takes a minus sign but not a plus sign.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

std::string format_found_city(const FoundCity& c) {
  return fmt::format("{}\t{}\t{}\t{}\t{}", format_coordinate(c.lat), format_coordinate(c.lon), c.lang,
                     c.query, c.name);
}

std::optional<FoundCity> parse_found_city(std::string_view value) {
  const std::vector<std::string_view> f = split_tabs(value);
  if (f.size() < 5) return std::nullopt;
  const std::optional<double> lat = parse_coordinate(f[0]);
  const std::optional<double> lon = parse_coordinate(f[1]);
  if (!lat || !lon) return std::nullopt;
  // Written so that infinities and NaN fail too.
  if (!(std::fabs(*lat) <= 90) || !(std::fabs(*lon) <= 180)) return std::nullopt;
  FoundCity c;
  c.lat = *lat;
  c.lon = *lon;
  c.lang = clean_text(f[2], LANG_LIMIT);
  c.query = clean_text(f[3], CITY_LIMIT);
  c.name = clean_text(f[4], NAME_LIMIT);
  return c;
}

WeatherSettings parse_weather_settings(std::string_view text) {
  WeatherSettings s;
  s.auto_on = settings_text_get(text, "auto") == "1";
  s.place_is_city = settings_text_get(text, "place") == "city";
  if (const auto city = settings_text_get(text, "city")) s.city = clean_text(*city, CITY_LIMIT);
  if (const auto found = settings_text_get(text, "city.found")) s.found = parse_found_city(*found);
  return s;
}

void read_weather_settings() { apply_weather_settings(parse_weather_settings(settings_read())); }

std::optional<std::string> load_weather_settings(Workers& workers) {
  read_weather_settings();
  return workers.start("weather", weather_worker);
}

void weather_save() {
  const bool on = WEATHER_ON.load();
  const bool city = PLACE_IS_CITY.load();
  const std::string text = CITY_TEXT.copy();
  const std::optional<FoundCity> found = FOUND_CITY.copy();
  const std::string found_value = found ? format_found_city(*found) : std::string();
  const SettingsChange changes[] = {
      {"auto", on ? "1" : "0"},
      {"place", place_word(city)},
      {"city", text},
      {"city.found", found_value},
  };
  settings_apply(changes);
}

void wake_weather() {
  {
    std::lock_guard lock(WEATHER_WAKE.mutex);
    WEATHER_WAKE.poke = true;
  }
  WEATHER_WAKE.cv.notify_all();
}

bool wait_weather_wake(std::chrono::milliseconds timeout) {
  std::unique_lock lock(WEATHER_WAKE.mutex);
  WEATHER_WAKE.cv.wait_for(lock, timeout, [] { return WEATHER_WAKE.poke; });
  return std::exchange(WEATHER_WAKE.poke, false);
}

void save_and_wake_weather() {
  weather_save();
  wake_weather();
}

void set_weather_auto(bool on) {
  if (WEATHER_ON.exchange(on) != on) log_line(fmt::format("weather: auto {}", on ? "on" : "off"));
  save_and_wake_weather();
}

void set_weather_place(bool city) {
  if (PLACE_IS_CITY.exchange(city) != city) log_line(fmt::format("weather: place={}", place_word(city)));
  save_and_wake_weather();
}

std::optional<WeatherSnow> weather_snapshot() {
  if (!WEATHER_ON.load()) return std::nullopt;
  return WEATHER_NOW.with([](const std::optional<WeatherNow>& now) -> std::optional<WeatherSnow> {
    if (!now) return std::nullopt;
    return now->snow;
  });
}

std::optional<FoundCity> found_city() {
  const std::string text = CITY_TEXT.copy();
  return FOUND_CITY.with([&](const std::optional<FoundCity>& c) -> std::optional<FoundCity> {
    if (!c || c->query != text) return std::nullopt;
    return c;
  });
}

std::string city_text() { return CITY_TEXT.copy(); }

}  // namespace korvel
