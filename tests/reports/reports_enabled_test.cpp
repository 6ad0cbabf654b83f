#include "reports/reports.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "support/scoped_data_dir.h"

namespace korvel {
namespace {

TEST(ReportsEnabled, OffOnlyForTheExactTrimmedLine) {
  const struct {
    const char* text;
    bool on;
  } cases[] = {
      {"", true},
      {"reports=0\n", false},
      {"snow=fresh\n  reports=0  \r\nlang=en\n", false},
      {"reports=0", false},
      {"reports = 0\n", true},
      {"reports=00\n", true},
      {"reports=off\n", true},
      {"reports=1\n", true},
      {"xreports=0\n", true},
  };
  for (const auto& c : cases) EXPECT_EQ(reports_enabled_in(c.text), c.on) << c.text;
}

TEST(ReportsEnabled, ReadsSettingsTxtAndMeansOnWithoutIt) {
  test::ScopedDataDir dir;
  EXPECT_TRUE(reports_enabled());
  test::write_all(settings_path(), "reports=0\n");
  EXPECT_FALSE(reports_enabled());
  test::write_all(settings_path(), "\xff\xfe reports=0\n");
  EXPECT_TRUE(reports_enabled());
}

}  // namespace
}  // namespace korvel
