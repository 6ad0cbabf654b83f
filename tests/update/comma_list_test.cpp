/*
 * Checks that splitting at commas drops empty pieces but leaves blanks and duplicates alone, so
 * "a, b" gives "a" and " b".
 */
#include "update/comma_list.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

TEST(SplitCommaList, DropsEmptyPiecesAndKeepsBlanks) {
  using V = std::vector<std::string>;
  EXPECT_EQ(split_comma_list(""), V{});
  EXPECT_EQ(split_comma_list(","), V{});
  EXPECT_EQ(split_comma_list("a"), V{"a"});
  EXPECT_EQ(split_comma_list(",,a,,b,"), (V{"a", "b"}));
  EXPECT_EQ(split_comma_list("a, b"), (V{"a", " b"}));
  EXPECT_EQ(split_comma_list("a,a"), (V{"a", "a"}));
}

}  // namespace
}  // namespace korvel
