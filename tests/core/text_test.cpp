/*
 * Checks the text helpers against fixed inputs: conversion between UTF-8 and UTF-16, UTF-8
 * validation, trimming, Base64 decoding and dates taken from a file time. The tests share no
 * state, and the Base64 and date tests walk tables of cases.
 */
#include "core/text.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

std::int64_t filetime_of_day(std::int64_t days_since_1970) {
  // The last term adds about 12 s past midnight in 100 ns ticks, so the date must come from whole
  // days with the rest dropped.
  return 116444736000000000 + days_since_1970 * 864000000000 + 123456789;
}

TEST(Wide, SurrogatePairsAndTerminator) {
  EXPECT_EQ(wide(""), std::u16string(1, u'\0'));
  EXPECT_EQ(wide("a\xC3\xA9"), (std::u16string{u'a', u'\u00e9', u'\0'}));
  // U+1F384, a Christmas tree, needs a surrogate pair.
  EXPECT_EQ(wide("\xF0\x9F\x8E\x84"), (std::u16string{char16_t(0xD83C), char16_t(0xDF84), u'\0'}));
  // A NUL inside the text is copied like any other character.
  EXPECT_EQ(wide(std::string_view("a\0b", 3)), (std::u16string{u'a', u'\0', u'b', u'\0'}));
  // Malformed bytes cannot make the conversion fail.
  EXPECT_EQ(wide("\xFF"), (std::u16string{char16_t(0xFFFD), u'\0'}));
}

TEST(Narrow, RoundTripsWide) {
  const std::string s = "Ky\xD1\x97v \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x8E\x84";
  std::u16string w = wide(s);
  // Drops the terminator that wide appends, since s has none to compare with.
  w.pop_back();
  EXPECT_EQ(narrow(w), s);
}

TEST(Utf8, ValidAndInvalid) {
  EXPECT_TRUE(utf8_valid("plain \xD1\x97 \xF0\x9F\x8E\x84"));
  // In order: a byte UTF-8 never uses, an overlong slash, an encoded surrogate, a sequence cut
  // short, and a code point just above U+10FFFF.
  for (const char* bad : {"\xFF", "\xC0\xAF", "\xED\xA0\x80", "\xE2\x82", "\xF4\x90\x80\x80"}) {
    EXPECT_FALSE(utf8_valid(bad)) << bad;
  }
}

TEST(TrimWs, UnicodeWhiteSpace) {
  EXPECT_EQ(trim_ws(" \t\r\n x y \n"), "x y");
  // No-break space, ideographic space and em space are white space too.
  EXPECT_EQ(trim_ws("\xC2\xA0\xE3\x80\x80v\xE2\x80\x83"), "v");
  EXPECT_EQ(trim_ws("   "), "");
}

struct Base64Case {
  const char* text;
  std::optional<std::vector<std::uint8_t>> bytes;
};

TEST(Base64Decode, Cases) {
  const std::vector<std::uint8_t> man{'M', 'a', 'n'};
  // White space and padding are accepted at the ends only; inside the text either one refuses the
  // input. Leftover bits that fill no byte are dropped: TWE carries 18 bits and gives two bytes, a
  // lone T carries 6 and gives an empty vector, not nullopt.
  const Base64Case cases[] = {
      {"TWFu", man},
      {"TWE", std::vector<std::uint8_t>{'M', 'a'}},
      {"TWE=", std::vector<std::uint8_t>{'M', 'a'}},
      {"TQ", std::vector<std::uint8_t>{'M'}},
      {"TQ==", std::vector<std::uint8_t>{'M'}},
      {"T", std::vector<std::uint8_t>{}},
      {"", std::vector<std::uint8_t>{}},
      {" \t== ", std::vector<std::uint8_t>{}},
      {"TWFu\n", man},
      {"  TWFu", man},
      {"TW\nFu", std::nullopt},
      {"TW Fu", std::nullopt},
      {"TQ==TWFu", std::nullopt},
      {"-_-_", std::nullopt},
      {"TWF\xC3\xA9", std::nullopt},
      {"/+/+", std::vector<std::uint8_t>{0xFF, 0xEF, 0xFE}},
      {"TWFuTWFu", std::vector<std::uint8_t>{'M', 'a', 'n', 'M', 'a', 'n'}},
  };
  for (const Base64Case& c : cases) {
    EXPECT_EQ(base64_decode(c.text), c.bytes) << '"' << c.text << '"';
  }
}

TEST(IsoDate, CivilDates) {
  struct Case {
    std::int64_t days;
    const char* date;
  };
  // The pairs straddle a century's end, a leap day, and the step to a five-digit year.
  const Case cases[] = {
      {0, "1970-01-01"},        {10956, "1999-12-31"}, {10957, "2000-01-01"},
      {19782, "2024-02-29"},    {19783, "2024-03-01"}, {20801, "2026-12-14"},
      {2932896, "9999-12-31"},  {2932897, "10000-01-01"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(iso_date_from_filetime(filetime_of_day(c.days)), c.date) << c.days;
  }
  // A clock before 1970 reads as the first day of 1970.
  const std::int64_t in_1960 = 116444736000000000 - 3650LL * 864000000000;
  EXPECT_EQ(iso_date_from_filetime(in_1960), "1970-01-01");
  EXPECT_EQ(iso_date_from_filetime(0), "1970-01-01");
}

TEST(IsoDate, TodayHasTheForm) {
  const std::string d = today_iso_date();
  ASSERT_EQ(d.size(), 10u);
  EXPECT_EQ(d[4], '-');
  EXPECT_EQ(d[7], '-');
}

}  // namespace
}  // namespace korvel
