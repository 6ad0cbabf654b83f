/*
 * Turns a typed city into a place name with coordinates, or into a reason why there is none.
 * city_search builds the address, runs curl once and hands both output streams to
 * read_city_answer, which works on bytes alone. That splits the status from the body at the last
 * line break and judges the status before it looks for name, lat and lon. The reading helpers
 * report trouble as an empty optional, which read_city_answer turns into an outcome.
 */
#include "weather/city_search.h"

#include <fmt/format.h>

#include <cmath>

#include "core/text.h"

namespace korvel {
namespace {

constexpr std::size_t NAME_LIMIT = 120;
constexpr char32_t REPLACEMENT = 0xFFFD;

// The lead byte carries the length and the top bits, each following byte six more bits: 0xE9 gives
// C3 A9. The range is not tested here, so the caller passes only what is_character accepts, or
// U+FFFD.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Up to four characters from i as a hexadecimal number, advancing i past them.
std::optional<std::uint32_t> take_hex4(std::string_view s, std::size_t& i) {
  // substr throws when i lies past the end, so callers keep i at or below the size. At the end of
  // the text fewer than four digits are taken as they are.
  const std::string_view digits = s.substr(i, 4);
  i += digits.size();
  if (digits.empty()) return std::nullopt;
  std::uint32_t v = 0;
  for (const char c : digits) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  return v;
}

// Surrogates are refused because UTF-8 has no form for them; a lone half thus becomes U+FFFD in
// the name.
bool is_character(std::int64_t c) { return c >= 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

}  // namespace

CitySearchResult city_found(std::string name, double lat, double lon) {
  CitySearchResult r;
  r.outcome = CityOutcome::Found;
  r.name = std::move(name);
  r.lat = lat;
  r.lon = lon;
  return r;
}

CitySearchResult city_not_found() {
  CitySearchResult r;
  r.outcome = CityOutcome::NotFound;
  return r;
}

CitySearchResult city_failed(std::string why) {
  CitySearchResult r;
  r.outcome = CityOutcome::Failed;
  r.failure = std::move(why);
  return r;
}

std::string search_language(std::string_view code) {
  // Without a separator find_first_of gives npos and the whole code is kept. "UK_ua" becomes "uk",
  // while "pt-BR" becomes "pt", is not in the list and ends as "en".
  std::string base(code.substr(0, code.find_first_of("_-")));
  for (char& c : base) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const char* lang : {"en", "uk", "ja", "pl", "es", "fr"}) {
    if (base == lang) return base;
  }
  return "en";
}

std::string percent_encode(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    // The byte must be unsigned: where char is signed, 0xC3 would be negative and not print as two
    // hexadecimal digits. A blank gives %20.
    const auto b = static_cast<unsigned char>(ch);
    const bool kept = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
                      b == '_' || b == '~';
    if (kept) {
      out.push_back(ch);
    } else {
      out += fmt::format("%{:02X}", b);
    }
  }
  return out;
}

std::string city_address(const WeatherService& service, std::string_view city, std::string_view lang) {
  // Only the city is encoded. lang goes in as it stands, so it must already be fit for a query, as
  // the codes from search_language are.
  return fmt::format("https://{}/geocode?q={}&lang={}", service.geocode_host, percent_encode(trim_ws(city)), lang);
}

std::optional<std::uint32_t> read_status_line(std::string_view line) {
  line = trim_ws(line);
  if (!line.empty() && line.front() == '+') line.remove_prefix(1);
  if (line.empty()) return std::nullopt;
  std::uint32_t v = 0;
  for (const char c : line) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
    // Tested after each digit, so v never exceeds 655359 before the return and a long run of
    // digits cannot overflow it.
    if (v > 65535) return std::nullopt;
  }
  if (v == 0) return std::nullopt;
  return v;
}

std::optional<std::string> read_name_string(std::string_view body) {
  constexpr std::string_view KEY = "\"name\":";
  const std::size_t at = body.find(KEY);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view s = trim_ws(body.substr(at + KEY.size()));
  if (s.empty() || s.front() != '"') return std::nullopt;
  std::string name;
  for (std::size_t i = 1; i < s.size();) {
    const char c = s[i++];
    if (c == '"') return name;
    if (c != '\\') {
      name.push_back(c);
      continue;
    }
    if (i >= s.size()) return std::nullopt;
    const char e = s[i++];
    if (e == 'n' || e == 'r' || e == 't') {
      name.push_back(' ');
    } else if (e == 'u') {
      const auto code = take_hex4(s, i);
      if (!code) return std::nullopt;
      std::int64_t value = *code;
      if (*code >= 0xD800 && *code <= 0xDBFF) {
        i += 2;  // normally "\u", not checked
        // The skip may have passed the end, where take_hex4's substr would throw.
        if (i > s.size()) return std::nullopt;
        const auto low = take_hex4(s, i);
        if (!low) return std::nullopt;
        // The high half gives the upper ten bits, the low half the lower ten: D83D and DE00 give
        // 0x3D * 0x400 + 0x200 + 0x10000 = 0x1F600. A result above 0x10FFFF is replaced below.
        value = (static_cast<std::int64_t>(*code) - 0xD800) * 0x400 + (static_cast<std::int64_t>(*low) - 0xDC00) + 0x10000;
      }
      append_utf8(name, is_character(value) ? static_cast<char32_t>(value) : REPLACEMENT);
    } else {
      name.push_back(e);
    }
  }
  return std::nullopt;
}

CitySearchResult read_city_answer(std::string_view out_bytes, std::string_view err_bytes) {
  std::u16string units = wide(out_bytes);
  units.pop_back();
  const std::string out = narrow(units);
  // The last line break is the one curl wrote, since the body may hold others. With none at all,
  // the whole output is tried as the status and the body is empty.
  const std::size_t cut = out.rfind('\n');
  const std::string_view body = cut == std::string::npos ? std::string_view() : std::string_view(out).substr(0, cut);
  const std::string_view status_line = cut == std::string::npos ? std::string_view(out) : std::string_view(out).substr(cut + 1);
  const std::optional<std::uint32_t> status = read_status_line(status_line);
  // A status of 000 also ends here, so a failed connection is reported in curl's own words from
  // the error output.
  if (!status) return city_failed(output_text(err_bytes));
  // Both the status and the "error" key are needed; a bare 404, such as a wrong path might give,
  // counts as a failure and not as an unknown city.
  if ((*status == 400 || *status == 404) && text_contains("\"error\"", body)) return city_not_found();
  if (*status != 200) return city_failed(fmt::format("status {}", *status));

  const auto unreadable = [] { return city_failed("unreadable answer"); };
  const std::optional<std::string> name = read_name_string(body);
  if (!name) return unreadable();
  const std::optional<double> lat = json_number(body, "lat");
  const std::optional<double> lon = json_number(body, "lon");
  if (!lat || !lon) return unreadable();
  std::string clean = clean_text(*name, NAME_LIMIT);
  // Written as a negated <=, the test also refuses NaN, which would slip through a plain >
  // comparison.
  if (!(std::fabs(*lat) <= 90) || !(std::fabs(*lon) <= 180) || clean.empty()) return unreadable();
  return city_found(std::move(clean), *lat, *lon);
}

CitySearchResult city_search(const WeatherService& service, std::string_view city, std::string_view lang,
                             const ProcessCancel* cancel) {
  if (service.geocode_host.empty()) return city_failed("no geocoding host in this build");
  ProcessCommand command = weather_curl(service);
  // curl turns the backslash-n into a line break itself, so no control character is passed.
  command.args.insert(command.args.end(), {"-w", "\\n%{http_code}", city_address(service, city, lang)});
  command.out_limit += 4;  // the line break and the three digits of the status after the answer
  const ProcessResult run = run_and_capture(command, CURL_RUN_LIMIT, cancel);
  // curl's exit code is not looked at: without "-f" an HTTP error still delivers its body, which
  // the not-found test needs.
  if (!run.exited()) return city_failed(run.error);
  return read_city_answer(run.out, run.err);
}

}  // namespace korvel
