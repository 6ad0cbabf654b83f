// korvel.exe's own start-up carries the earlier Tamberok Run value over to Korvel.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/desktop_win.h"
#include "support/korvel_app_win.h"
#include "support/log_lines.h"
#include "support/run_key_win.h"
#include "support/scoped_data_dir.h"

namespace korvel {
namespace {

TEST(AutostartApp, StartUpLeavesOnlyKorvelWithItsOwnPath) {
  const test::ScopedUserValue korvel(test::RUN_KEY, L"Korvel");
  const test::ScopedUserValue tamberok(test::RUN_KEY, L"Tamberok");
  const test::ScopedDataDir dir;
  test::delete_run_value(L"Korvel");
  test::plant_run_string(L"Tamberok", L"\"C:\\Program Files\\Tamberok\\tamberok.exe\"");

  const UniqueHandle p = test::start_korvel(L"--cpu --exit-after 1");
  ASSERT_TRUE(p);
  EXPECT_EQ(test::wait_exit(p, 60000), std::optional<DWORD>(0));

  EXPECT_FALSE(test::run_value(L"Tamberok"));
  const std::optional<test::RunValue> v = test::run_value(L"Korvel");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->type, static_cast<DWORD>(REG_SZ));
  // The program path as korvel.exe itself reads it (Wine may spell the folder differently).
  ASSERT_GE(v->text.size(), 2u);
  EXPECT_EQ(v->text.front(), L'"');
  EXPECT_EQ(v->text.back(), L'"');
  EXPECT_TRUE(std::filesystem::equivalent(v->text.substr(1, v->text.size() - 2), test::korvel_exe()));
  const std::vector<std::string> log = test::log_texts();
  EXPECT_NE(std::find(log.begin(), log.end(), "autostart: moved the Run value Tamberok to Korvel"), log.end());
}

}  // namespace
}  // namespace korvel
