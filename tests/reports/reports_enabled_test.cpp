#include "reports/reports.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "support/log_lines.h"
#include "support/scoped_data_dir.h"

namespace korvel {
namespace {

TEST(ReportsEnabled, OnOnlyForTheValueOneOrNoLine) {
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
      // A 0 anywhere holds: a later line of 1 does not undo it.
      {"reports=0\nreports=1\n", false},
      {"reports=0\nsnow=icy\nreports = 1\nreports=1\n", false},
      // A no the program does not understand is a no.
      {"reports=00\n", false},
      {"reports=off\n", false},
      {"reports=no\n", false},
      {"reports=false\n", false},
      {"reports=\n", false},
      {"reports=1\nreports=off\n", false},
      {"reports=1\n", true},
      {" reports = 1 \nreports=1\n", true},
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
  // A reports line that is not UTF-8 text may hold the no: off, also beside a readable 1.
  for (const char* text : {"reports=0\xa0\n", "reports=1\nreports=\xff\n", "reports\xff=1\nreports=1\n"}) {
    test::write_all(settings_path(), text);
    EXPECT_EQ(reports_enabled(settings_load()), std::string_view(text).starts_with("reports\xff")) << text;
  }
  test::write_all(settings_path(), "reports=1\n");
  EXPECT_TRUE(reports_enabled(settings_load()));
  // Only start-up names a value it does not understand, in the words used for every key.
  test::write_all(settings_path(), "reports=off\n");
  EXPECT_FALSE(reports_enabled(settings_load()));
  EXPECT_EQ(test::log_texts(), std::vector<std::string>{});
  EXPECT_FALSE(reports_enabled_at_start(settings_load()));
  EXPECT_EQ(test::log_texts(), std::vector<std::string>{"settings: bad value \"off\" for reports, using 0"});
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
