#include "reports/reports.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"

namespace korvel {
namespace {

TEST(ReportsEnabled, OffOnlyForTheValueZero) {
  const struct {
    const char* text;
    bool on;
  } cases[] = {
      {"", true},
      {"reports=0\n", false},
      {"snow=fresh\n  reports=0  \r\nlang=en\n", false},
      {"reports=0", false},
      // Spaced as every other key may be.
      {"reports = 0\n", false},
      {"\treports\t=\t0\r", false},
      {"reports=1\nreports=0\n", false},
      {"reports=00\n", true},
      {"reports=off\n", true},
      {"reports=1\n", true},
      {"xreports=0\n", true},
  };
  for (const auto& c : cases) EXPECT_EQ(reports_enabled_in(c.text), c.on) << c.text;
}

TEST(ReportsEnabled, ReadsSettingsTxtAndMeansOnWithoutIt) {
  test::ScopedDataDir dir;
  EXPECT_TRUE(reports_enabled(settings_load()));
  test::write_all(settings_path(), "reports=0\n");
  EXPECT_FALSE(reports_enabled(settings_load()));
  // Saved by Notepad as "Unicode", or with another line an old editor wrote in its code page.
  test::write_all(settings_path(), std::string("\xff\xfer\0e\0p\0o\0r\0t\0s\0=\0" "0\0\n\0", 22));
  EXPECT_FALSE(reports_enabled(settings_load()));
  test::write_all(settings_path(), "city=K\xf6ln\nreports=0\n");
  EXPECT_FALSE(reports_enabled(settings_load()));
  test::write_all(settings_path(), "reports=off\n");
  EXPECT_TRUE(reports_enabled(settings_load()));
  EXPECT_TRUE(test::has_log_line("settings: bad value \"off\" for reports, using 1"));
}

TEST(ReportsEnabled, OffWhileSettingsTxtCannotBeRead) {
  // The user's choice is unknown, and a report tells what went wrong on the user's computer.
  SettingsText held;
  held.state = SettingsState::Unreadable;
  EXPECT_FALSE(reports_enabled(held));
  EXPECT_TRUE(reports_enabled(SettingsText{}));  // no file at all: on
}

}  // namespace
}  // namespace korvel
