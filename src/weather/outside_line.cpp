/*
 * Turns the published weather into the text, credits and status of one settings line. outside_line
 * copies what it needs from the view into an OutsideState, and outside_line_in builds the result
 * from that state and a language. With weather present, a translated template is filled through
 * the snow, wind and temperature helpers; without it, the status picks a sentence giving the
 * reason. When auto is off, both return an empty line.
 */
#include "weather/outside_line.h"

#include <cmath>
#include <cstdlib>

#include "core/geometry.h"
#include "weather/forecast.h"

namespace korvel {
namespace {

constexpr std::string_view WIND_KEYS[8] = {"wx.wind.n", "wx.wind.ne", "wx.wind.e", "wx.wind.se",
                                           "wx.wind.s", "wx.wind.sw", "wx.wind.w", "wx.wind.nw"};

// The level's numeric value indexes KEYS, so the order of AmountLevel has to match the four keys.
std::string_view snow_key(const WeatherNow& w) {
  const std::optional<AmountLevel> amount = snow_amount(w.snowfall, w.code, w.gust);
  if (!amount) return "wx.none";
  constexpr std::string_view KEYS[4] = {"wx.light", "wx.medium", "wx.heavy", "wx.blizzard"};
  return KEYS[static_cast<std::size_t>(*amount)];
}

// The cases are WeatherStatus values as plain numbers, so reordering that enum would change which
// sentence appears.
std::string_view reason_key(std::uint8_t status) {
  switch (status) {
    case 2: return "set.reason.nolocation.win";
    case 3: return "set.reason.denied.win";
    case 4: return "set.reason.nocity";
    case 5: return "set.reason.notfound";
    case 6: return "set.reason.offline";
    default: return "set.reason.waiting";
  }
}

// Fills every placeholder of the template in one pass, so a place name that itself holds
// "{temp}" is shown as it is.
std::string fill(std::string_view tmpl, std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  std::string out;
  // The loop advances by a whole placeholder or by one character. A name must not be empty: it
  // would match without moving i.
  for (std::size_t i = 0; i < tmpl.size();) {
    bool replaced = false;
    for (const auto& [name, value] : values) {
      if (tmpl.substr(i, name.size()) == name) {
        out.append(value);
        i += name.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out.push_back(tmpl[i++]);
  }
  return out;
}

}  // namespace

std::string temperature_text(float celsius) {
  // -0.4 rounds to whole 0, so it shows no minus sign.
  const std::int32_t whole = to_int<std::int32_t>(std::round(static_cast<double>(celsius)));
  // Negated in 64 bits, because the magnitude of the lowest 32-bit value does not fit in 32.
  const std::int64_t magnitude = whole < 0 ? -static_cast<std::int64_t>(whole) : whole;
  return (whole < 0 ? "\u2212" : "") + std::to_string(magnitude) + "\u00a0°C";
}

std::string_view wind_key(float wind_kmh, float from_degrees) {
  // Written as a negated comparison so that a NaN speed counts as calm too.
  if (!(wind_kmh >= 3.f)) return "wx.calm";
  float d = std::fmod(from_degrees, 360.f);
  // fmod keeps the sign: -90 stays -90 and becomes 270 here, which lands in sector 6, west.
  if (d < 0) d += 360.f;
  // An infinite or NaN direction would make the cast to int undefined; it falls back to north.
  if (!std::isfinite(d)) d = 0;
  // Half a sector is added so each one is centred on its direction: 350 gives 372.5 / 45 = 8, and
  // the modulo wraps that to 0, north.
  const int sector = static_cast<int>((d + 22.5f) / 45.f) % 8;
  return WIND_KEYS[sector];
}

OutsideLine outside_line_in(const OutsideState& s, Lang lang) {
  OutsideLine line;
  if (!s.auto_on) return line;
  const TextTables& tables = builtin_text_tables();
  const auto tr_here = [&](std::string_view key) { return tr_in(tables, lang, key); };
  line.city_name = s.city_name;
  line.credits.emplace_back(tr_here("set.credit"));
  if (s.place_is_city) line.credits.emplace_back(tr_here("set.credit.osm"));
  line.status = s.status > 6 ? 6 : s.status;
  if (s.weather) {
    const WeatherNow& w = *s.weather;
    const std::string temp = temperature_text(w.temperature);
    const std::string_view tmpl = line.city_name ? tr_here("set.outside.city") : tr_here("set.outside");
    line.text = fill(tmpl, {{"{city}", line.city_name.value_or("")},
                            {"{snow}", tr_here(snow_key(w))},
                            {"{temp}", temp},
                            {"{wind}", tr_here(wind_key(w.wind, w.wind_dir))}});
  } else if (!(s.place_is_city && !line.city_name)) {
    // An unresolved city says nothing here: the city row already says what is missing.
    line.text = std::string(tr_here(reason_key(line.status)));
  }
  return line;
}

OutsideLine outside_line(const WeatherView& view, Lang lang) {
  OutsideState s;
  s.auto_on = view.choice.auto_on;
  if (!s.auto_on) return {};
  s.place_is_city = view.choice.place_is_city;
  if (s.place_is_city) {
    // The name stays unset until the typed city is found; with no weather either, outside_line_in
    // then leaves the text empty.
    if (const std::optional<FoundCity> city = found_city(view)) s.city_name = city->name;
  }
  s.status = static_cast<std::uint8_t>(view.report.status);
  s.weather = view.report.weather;
  return outside_line_in(s, lang);
}

}  // namespace korvel
