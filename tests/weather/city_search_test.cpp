/*
 * Checks the city search without a network: how a typed city becomes an address, and how the
 * output of curl becomes a result. That output is the body, a line break and the HTTP status, and
 * read_city_answer turns it into a city found, not found or a failure with its reason. The status
 * line and the name string are also checked alone. The functions work on their arguments only, so
 * tables of input and expected result are enough.
 */
#include "weather/city_search.h"

#include <gtest/gtest.h>

#include "support/weather_samples.h"

namespace korvel {
namespace {

// The part before '-' or '_' is compared without regard to case, and a language the search does
// not offer becomes English: FR_ca gives fr, de gives en. plx is looked up whole, not by its first
// letters.
TEST(CitySearch, LanguageAndAddress) {
  const std::pair<const char*, const char*> langs[] = {{"uk", "uk"}, {"de", "en"}, {"pt-BR", "en"}, {"FR_ca", "fr"},
                                                       {"ja", "ja"}, {"", "en"},   {"es-", "es"},    {"plx", "en"}};
  for (const auto& [code, lang] : langs) EXPECT_EQ(search_language(code), lang) << code;

  // The two hosts differ, so an address built with the forecast host would show.
  const WeatherService service{"f.test", "geo.test", ""};
  // Blanks at the ends are cut and the inner one becomes %20. Encoding goes byte by byte: ã is the
  // two UTF-8 bytes C3 A3.
  EXPECT_EQ(city_address(service, " São Paulo ", "uk"), "https://geo.test/geocode?q=S%C3%A3o%20Paulo&lang=uk");
  // Quotes, line breaks and the query's own signs cannot leave the q value.
  EXPECT_EQ(city_address(service, "a\"b\nc&lang=x", "en"), "https://geo.test/geocode?q=a%22b%0Ac%26lang%3Dx&lang=en");
  // Letters, digits and - . _ ~ pass as they are. A plus has to be encoded, since servers commonly
  // read a bare one in a query as a blank.
  EXPECT_EQ(percent_encode("AZaz09-._~ +/"), "AZaz09-._~%20%2B%2F");
}

// The number has to fit 16 bits, so 65535 is read and 65536 is not. Zero counts as no status,
// because curl writes 000 when no answer came. Blanks and a carriage return around the digits are
// cut.
TEST(CitySearch, StatusLine) {
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {"200", 200},  {"+404", 404},      {" 503\r", 503},   {"65535", 65535}, {"65536", std::nullopt},
      {"000", std::nullopt}, {"0", std::nullopt}, {"", std::nullopt}, {"-1", std::nullopt}, {"2 0", std::nullopt},
      {"20x", std::nullopt}, {"++1", std::nullopt}, {"99999999999999999999999", std::nullopt},
  };
  for (const auto& [line, status] : cases) EXPECT_EQ(read_status_line(line), status) << line;
}

TEST(CitySearch, AnswersByStatus) {
  const std::string nominatim = test::weather_data("city-nominatim-meier.json");
  // The last line break splits body from status, so a body may hold breaks of its own. An error
  // key means "not found" only with 400 or 404; with 503 it is a failure. Coordinates have to be
  // JSON numbers within 90 and 180 degrees: 95 or "-22.9" in quotes make the answer unreadable.
  const struct {
    const char* what;
    std::string out;
    // What curl wrote to its error output. It becomes the reason only when no status could be
    // read, with its final line break cut.
    std::string err;
    CitySearchResult expected;
  } cases[] = {
      {"found", "{\"name\":\"Méier, Rio de Janeiro\",\"lat\":-22.90173,\"lon\":-43.2797093}\n200", "",
       city_found("Méier, Rio de Janeiro", -22.90173, -43.2797093)},
      {"not found", "{\"error\":\"no such place\"}\n404", "", city_not_found()},
      {"400 with an error key", "{\"error\":\"empty query\"}\n400", "", city_not_found()},
      {"404 without an error key", "<html>Not Found</html>\n404", "", city_failed("status 404")},
      {"other status", "{\"error\":\"busy\"}\n503", "", city_failed("status 503")},
      {"no answer", "\n000", "curl: (6) Could not resolve host: geo.test\n", city_failed("curl: (6) Could not resolve host: geo.test")},
      {"no answer, no error text", "\n000", "", city_failed("")},
      {"status not a number", "{}\nabc", "oops", city_failed("oops")},
      {"no line break: the whole output is the status", "200", "", city_failed("unreadable answer")},
      {"upstream answer passed through (strings for numbers)", "[{\"name\":\"Méier\",\"lat\":\"-22.9\",\"lon\":\"-43.2\"}]\n200", "",
       city_failed("unreadable answer")},
      {"the public geocoder's own answer", nominatim + "\n200", "", city_failed("unreadable answer")},
      {"name of blanks", "{\"name\":\"  \\t \",\"lat\":1,\"lon\":2}\n200", "", city_failed("unreadable answer")},
      {"latitude beyond 90", "{\"name\":\"X\",\"lat\":95,\"lon\":2}\n200", "", city_failed("unreadable answer")},
      {"longitude beyond 180", "{\"name\":\"X\",\"lat\":5,\"lon\":-180.5}\n200", "", city_failed("unreadable answer")},
      {"no longitude", "{\"name\":\"X\",\"lat\":5}\n200", "", city_failed("unreadable answer")},
      {"name not a string", "{\"name\":null,\"lat\":5,\"lon\":2}\n200", "", city_failed("unreadable answer")},
      {"the first name counts, also a nested one", "{\"area\":{\"name\":\"Oblast\"},\"name\":\"Lviv\",\"lat\":49.8,\"lon\":24}\n200", "",
       city_found("Oblast", 49.8, 24)},
      {"a body with line breaks", "{\n\"name\": \"Lviv\",\n\"lat\": 49.8,\n\"lon\": 24\n}\n200", "", city_found("Lviv", 49.8, 24)},
      {"not UTF-8", "{\"name\":\"L\xffviv\",\"lat\":49.8,\"lon\":24}\n200", "", city_found("L\uFFFDviv", 49.8, 24)},
  };
  for (const auto& c : cases) EXPECT_EQ(read_city_answer(c.out, c.err), c.expected) << c.what;
}

// A line break, carriage return or tab in the name becomes one blank each, which keeps the name on
// one line. Two surrogate halves make one character: d83c and df28 give 10000 + 3c * 400 + 328 =
// 1F328, all in hex. A string that is cut off or has a bad hex digit gives no name, not a part of
// one.
TEST(CitySearch, NameEscapes) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {R"("name":"Kyiv\nCity")", "Kyiv City"},
      {R"("name": "a\r\tb")", "a  b"},
      {R"("name":"\u00e9t\u00C9")", "étÉ"},
      {R"("name":"\ud83c\udf28")", "\U0001F328"},
      {R"("name":"\udc00")", "\uFFFD"},  // a lone low half is no character
      {R"("name":"\"q\" \\ \/ \b\f")", "\"q\" \\ / bf"},
      {R"("name":"\u12G4")", std::nullopt},
      {R"("name":"open)", std::nullopt},
      {R"("name":"ends\)", std::nullopt},
      {R"("name":"\ud83c)", std::nullopt},
      {R"("name":x)", std::nullopt},
      {R"("title":"x")", std::nullopt},
  };
  // The bodies are bare fragments without braces: the function looks for the key in the text and
  // needs no complete JSON object.
  for (const auto& [body, name] : cases) EXPECT_EQ(read_name_string(body), name) << body;
}

}  // namespace
}  // namespace korvel
