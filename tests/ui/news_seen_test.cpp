/*
 * Checks the comma-separated list of seen news ids, first as a plain string function and then
 * through the settings file. The file tests each open a ScopedDataDir before they touch a setting,
 * then read the result back as a value, as raw text or as log lines.
 */
#include "ui/news_seen.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>

#include "core/settings.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"

namespace korvel {
namespace {

// Both ends are included: ids(2, 4) gives "n2,n3,n4".
std::string ids(int from, int to) {
  std::string out;
  for (int i = from; i <= to; ++i) out += fmt::format("{}n{}", out.empty() ? "" : ",", i);
  return out;
}

TEST(NewsSeen, KeepsTheLastTwentyWithoutEmptyPieces) {
  EXPECT_EQ(news_seen_with("", "n1"), "n1");  // no leading comma
  EXPECT_EQ(news_seen_with(",,n1,,", "n2"), "n1,n2");
  EXPECT_EQ(news_seen_with("n1,n2,n3", "n2"), "n1,n3,n2");  // moved, not doubled
  EXPECT_EQ(news_seen_with(ids(1, 20), "n21"), ids(2, 21));
  EXPECT_EQ(news_seen_with(ids(1, 20), "n1"), ids(2, 20) + ",n1");
  // Nineteen ids follow the four empty pieces. If those counted toward the twenty, n2 would be
  // pushed out.
  EXPECT_EQ(news_seen_with(",,,," + ids(2, 20), "n21"), ids(2, 21));
}

TEST(NewsSeen, MarkingUpdatesOnlyItsKey) {
  test::ScopedDataDir dir;
  test::write_all(settings_path(), "news_seen=a,b\nlang=en\n");
  mark_news_seen("c");
  mark_news_seen("a");
  EXPECT_EQ(test::read_all(settings_path()), "lang=en\nnews_seen=b,c,a\n");
  mark_news_seen("x\ny=1");  // an id cannot add keys of its own
  EXPECT_EQ(settings_get("y"), std::nullopt);
}

TEST(NewsSeen, ADamagedValueIsRepairedWithOneLogLine) {
  test::ScopedDataDir dir;
  const auto repairs = [] {
    const auto lines = test::log_texts();
    return std::count(lines.begin(), lines.end(), "news: dropped the empty pieces of news_seen");
  };
  settings_set("news_seen", "a,b");
  mark_news_seen("c");
  EXPECT_EQ(repairs(), 0);  // a whole value is no repair
  settings_set("news_seen", ",a,,b,");
  mark_news_seen("c");
  // The mark before this one stored a whole list, so nothing is left to drop and the count stays
  // at one.
  mark_news_seen("d");
  EXPECT_EQ(settings_get("news_seen"), "a,b,c,d");
  EXPECT_EQ(repairs(), 1);
}

}  // namespace
}  // namespace korvel
