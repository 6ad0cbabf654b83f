#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/number_text.h"

namespace korvel {
namespace {

constexpr float INF = std::numeric_limits<float>::infinity();

struct DecimalCase {
  std::string text;
  std::optional<float> want;  // NaN stands for any NaN
};

TEST(NumberTextTest, ParseDecimalTakesOnePlainDecimalGrammar) {
  const std::string zeros(400, '0');
  const std::string nines(400, '9');
  const DecimalCase cases[] = {
      {"0", 0.0f},
      {"2", 2.0f},
      {"+0.5", 0.5f},
      {"-3", -3.0f},
      {".5", 0.5f},
      {"5.", 5.0f},
      {"3.e-1", 0.3f},
      {"3E-1", 0.3f},
      {"1e+2", 100.0f},
      {"inf", INF},
      {"-Infinity", -INF},
      {"NaN", std::numeric_limits<float>::quiet_NaN()},
      {"-nan", std::numeric_limits<float>::quiet_NaN()},
      // Out of a float's range: by the size the text means.
      {"1e50", INF},
      {"-1e50", -INF},
      {"1e-50", 0.0f},
      {"1e999999999999", INF},
      {"1e-999999999999", 0.0f},
      // A very long mantissa with an exponent: what it means decides, not the exponent's sign.
      {"0." + zeros + "1e5", 0.0f},
      {"0." + zeros + "1e400", 1e-1f},
      {nines + "e-5", INF},
      {"1" + zeros + "e-400", 1.0f},
      {"0" + zeros + "2", 2.0f},
      // Not a plain decimal.
      {"", std::nullopt},
      {"+", std::nullopt},
      {".", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"e5", std::nullopt},
      {"++1", std::nullopt},
      {"+-1", std::nullopt},
      {"0.5.", std::nullopt},
      // A second point after a number too large for a float: refused, not read as an infinity.
      {"1" + std::string(40, '0') + ".0.5", std::nullopt},
      {"-1" + std::string(40, '0') + ".0.5", std::nullopt},
      {"1e50.5", std::nullopt},
      {"0. 3", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"0,5", std::nullopt},
      {"0x10", std::nullopt},
      {"word", std::nullopt},
      {"infinit", std::nullopt},
      {"1e+-5", std::nullopt},
  };
  for (const DecimalCase& c : cases) {
    const std::optional<float> got = parse_decimal(c.text);
    const std::string shown = c.text.size() > 40 ? c.text.substr(0, 20) + "..." + c.text.substr(c.text.size() - 8) : c.text;
    if (!c.want) {
      EXPECT_EQ(got, std::nullopt) << shown;
    } else if (std::isnan(*c.want)) {
      ASSERT_TRUE(got) << shown;
      EXPECT_TRUE(std::isnan(*got)) << shown;
    } else {
      EXPECT_EQ(got, c.want) << shown;
    }
  }
  EXPECT_TRUE(std::signbit(*parse_decimal("-0")));
  EXPECT_TRUE(std::signbit(*parse_decimal("-1e-50")));
}

TEST(NumberTextTest, ParseUnsignedTakesDigitsWithOnePlusUpToSixtyFourBits) {
  EXPECT_EQ(parse_unsigned("0"), 0u);
  EXPECT_EQ(parse_unsigned("+42"), 42u);
  EXPECT_EQ(parse_unsigned("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
  for (const char* bad : {"", "+", "18446744073709551616", "-1", "++1", "1.0", " 1", "1x"}) {
    EXPECT_EQ(parse_unsigned(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace korvel
