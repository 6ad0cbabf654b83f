/*
 * Guards the state that the weather thread shares with its readers, and turns the weather part of
 * settings.txt into that state and back. At start-up the settings text is parsed and put into the
 * hub before the worker starts. After that the Auto and place setters change the choice under the
 * hub's mutex, save it and wake the worker, which takes the choice and requests in one step and
 * later publishes a whole report. Saving and logging happen after the lock is released, because
 * saving takes the same mutex again.
 */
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

// Decodes one whole sequence by joining its payload bits: C2 85 gives (2 << 6) | 5 = U+0085, a
// control character that a test of single bytes would miss. It checks nothing, so the bytes must
// be well formed.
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

// The fields are views into value, which must outlive them. Empty fields are kept: n tabs give n +
// 1 fields, and an empty value gives one empty field.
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

// Indexed by WeatherKey, so the order must match that enum; parsing, the known bits and saving all
// rely on it.
constexpr std::string_view WEATHER_KEY_NAMES[WEATHER_KEY_COUNT] = {"auto", "place", "city", "city.found"};

void apply_weather_settings(WeatherHub& hub, const WeatherSettings& s, WeatherKeys known) {
  {
    std::lock_guard lock(hub.mutex);
    hub.choice = WeatherChoice{s.auto_on, s.place_is_city, s.city};
    hub.report.found = s.found;
    hub.known = known;
  }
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
    // A dropped character does not count towards the limit, but white space does, since trimming
    // comes last: with limit 3, two spaces and "abc" keep two spaces and "a", which trims to "a".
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
    // Without this test "+-5" would lose its plus sign and read as -5.
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  // The whole text must be used up, so "12x" fails, and so does a number too large for a double,
  // such as 1e400. The words inf and nan do pass here; parse_found_city refuses them by range.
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
  // Cleaned with the same limit as the city setting, so the two can still match byte for byte in
  // found_city.
  c.query = clean_text(f[3], CITY_LIMIT);
  c.name = clean_text(f[4], NAME_LIMIT);
  return c;
}

WeatherSettings parse_weather_settings(std::string_view text) {
  WeatherSettings s;
  const auto v = settings_text_get_each(text, WEATHER_KEY_NAMES);
  const auto value = [&v](WeatherKey key) -> const std::optional<std::string>& { return v[static_cast<std::size_t>(key)]; };
  if (const auto& on = value(WeatherKey::Auto)) {
    s.auto_on = *on == "1";
    if (!s.auto_on && *on != "0") log_bad_setting("weather", "auto", *on, "0");
  }
  if (const auto& place = value(WeatherKey::Place)) {
    s.place_is_city = *place == "city";
    if (!s.place_is_city && *place != "here") log_bad_setting("weather", "place", *place, "here");
  }
  if (const auto& city = value(WeatherKey::City)) {
    s.city = clean_text(*city, CITY_LIMIT);
    // Control characters dropped, or cut to its first 80 characters.
    if (s.city != *city) log_bad_setting("weather", "city", *city, fmt::format("\"{}\"", s.city));
  }
  // An empty value is how a save says that no city was found.
  if (const auto& found = value(WeatherKey::Found); found && !found->empty()) {
    s.found = parse_found_city(*found);
    if (!s.found) log_bad_setting("weather", "city.found", *found, "none (the city is searched again)");
  }
  return s;
}

void read_weather_settings(WeatherHub& hub, const SettingsText& settings) {
  WeatherKeys known;
  for (std::size_t i = 0; i < WEATHER_KEY_COUNT; ++i) known[i] = !settings.unread(WEATHER_KEY_NAMES[i]);
  apply_weather_settings(hub, parse_weather_settings(settings.text), known);
}

std::optional<std::string> load_weather_settings(WeatherHub& hub, Workers& workers, const SettingsText& settings) {
  read_weather_settings(hub, settings);
  // The hub is filled before the thread starts, so the first cycle sees the stored choice. The
  // lambda holds the hub by reference, so the hub must outlive the worker.
  return workers.start("weather", [&hub](const StopToken& stop) { weather_worker(stop, hub); });
}

// Copies what it needs under the lock and writes the settings without it, so other users of the
// hub do not wait for the file. It must not be called with the mutex held, which is not recursive.
void weather_save(WeatherHub& hub) {
  WeatherChoice choice;
  std::optional<FoundCity> found;
  WeatherKeys known;
  {
    std::lock_guard lock(hub.mutex);
    choice = hub.choice;
    found = hub.report.found;
    known = hub.known;
  }
  const std::string found_value = found ? format_found_city(*found) : std::string();
  // These are views into the local choice and found_value, which must therefore live until
  // settings_apply returns.
  const std::string_view values[WEATHER_KEY_COUNT] = {choice.auto_on ? "1" : "0", place_word(choice.place_is_city),
                                                      choice.city, found_value};
  SettingsChange changes[WEATHER_KEY_COUNT];
  for (std::size_t i = 0; i < WEATHER_KEY_COUNT; ++i) {
    changes[i] = known[i] ? SettingsChange{WEATHER_KEY_NAMES[i], values[i]} : kept_setting(WEATHER_KEY_NAMES[i]);
  }
  settings_apply(changes);
}

void wake_weather(WeatherHub& hub) {
  {
    // Set under the mutex, so it cannot fall between the waiter's test of poke and its going to
    // sleep, which would lose the wake-up.
    std::lock_guard lock(hub.mutex);
    hub.poke = true;
  }
  hub.wake.notify_all();
}

bool wait_weather_wake(WeatherHub& hub, std::chrono::milliseconds timeout) {
  std::unique_lock lock(hub.mutex);
  // The predicate ignores spurious wakes and returns at once for a poke made before the wait.
  // Several pokes before one wait count as one.
  hub.wake.wait_for(lock, timeout, [&] { return hub.poke; });
  return std::exchange(hub.poke, false);
}

void save_and_wake_weather(WeatherHub& hub) {
  weather_save(hub);
  wake_weather(hub);
}

void set_weather_auto(WeatherHub& hub, bool on) {
  bool was = false;
  {
    std::lock_guard lock(hub.mutex);
    was = std::exchange(hub.choice.auto_on, on);
    hub.known.set(static_cast<std::size_t>(WeatherKey::Auto));
  }
  if (was != on) log_line(fmt::format("weather: auto {}", on ? "on" : "off"));
  save_and_wake_weather(hub);
}

void set_weather_place(WeatherHub& hub, bool city) {
  bool was = false;
  {
    std::lock_guard lock(hub.mutex);
    was = std::exchange(hub.choice.place_is_city, city);
    hub.known.set(static_cast<std::size_t>(WeatherKey::Place));
  }
  if (was != city) log_line(fmt::format("weather: place={}", place_word(city)));
  save_and_wake_weather(hub);
}

bool ask_for_city(WeatherHub& hub, const std::string& city) {
  std::lock_guard lock(hub.mutex);
  const bool changed = hub.choice.city != city;
  hub.choice.city = city;
  hub.choice.place_is_city = true;
  hub.known.set(static_cast<std::size_t>(WeatherKey::City)).set(static_cast<std::size_t>(WeatherKey::Place));
  if (!city.empty() && !found_city(hub.choice, hub.report)) hub.search_asked = true;
  return changed;
}

void set_weather_snowing(WeatherHub& hub, bool snowing) {
  std::lock_guard lock(hub.mutex);
  hub.snowing = snowing;
}

WeatherTake take_weather_requests(WeatherHub& hub) {
  std::lock_guard lock(hub.mutex);
  WeatherTake t;
  t.choice = hub.choice;
  t.snowing = hub.snowing;
  t.search = std::exchange(hub.search_asked, false);
  if (t.search) {
    // Taken and published in the same step, so readers never see the request gone before
    // the thread's answer.
    hub.report.city_status = CityStatus::Found;
    hub.report.searching = true;
  }
  t.report = hub.report;
  return t;
}

// Replaces the whole report, found city included, so the thread must build on the report from its
// take. A search asked for since that take is not lost: it lives in search_asked, outside the
// report.
void publish_weather(WeatherHub& hub, const WeatherReport& report) {
  std::lock_guard lock(hub.mutex);
  hub.report = report;
}

WeatherView weather_view(WeatherHub& hub) {
  std::lock_guard lock(hub.mutex);
  WeatherView v{hub.choice, hub.report};
  if (hub.search_asked) {
    v.report.searching = true;
    v.report.city_status = CityStatus::Found;
  }
  return v;
}

std::optional<WeatherSnow> weather_snapshot(WeatherHub& hub) {
  std::lock_guard lock(hub.mutex);
  if (!hub.choice.auto_on || !hub.report.weather) return std::nullopt;
  return hub.report.weather->snow;
}

std::optional<FoundCity> found_city(const WeatherChoice& choice, const WeatherReport& report) {
  // A found city stays in the report when the typed text changes, so its query decides whether it
  // still belongs to that text.
  if (!report.found || report.found->query != choice.city) return std::nullopt;
  return report.found;
}

std::optional<FoundCity> found_city(const WeatherView& view) { return found_city(view.choice, view.report); }

}  // namespace korvel
