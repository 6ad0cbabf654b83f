#include <windows.h>

#include <gtest/gtest.h>

#include "update/file_checks.h"
#include "update/update_fixtures_win.h"

namespace korvel {
namespace {

TEST(ReadProductVersion, FromTheVersionResourceOfAProgramFile) {
  const auto v = read_product_version(test::update_fixture("signal"));
  ASSERT_TRUE(v.has_value());
  EXPECT_TRUE(product_version_matches(v->ms, v->ls, 1, 3, 0));  // 1.3.0.7
  const auto other = read_product_version(test::update_fixture("v131"));
  ASSERT_TRUE(other.has_value());
  EXPECT_FALSE(product_version_matches(other->ms, other->ls, 1, 3, 0));
  EXPECT_FALSE(read_product_version(test::update_fixture("noversion")).has_value());
  EXPECT_FALSE(read_product_version(test::update_fixture("no-such-fixture")).has_value());
}

// The check reads the product version, which the file version beside it does not replace.
TEST(CheckExeVersion, ReadsTheProductVersionNotTheFileVersion) {
  const auto file = test::update_fixture("file_version_differs");  // product 1.3.0.7, file 9.8.7.6
  EXPECT_TRUE(check_exe_version(file, "1.3.0"));
  // These are the file version's numbers, so a reader that took the wrong field would accept them.
  EXPECT_FALSE(check_exe_version(file, "9.8.7"));
  EXPECT_FALSE(check_exe_version(test::update_fixture("noversion"), "1.3.0"));
}

}  // namespace
}  // namespace korvel
