// Two processes writing settings.txt at once (a one-shot run beside the running instance):
// neither loses the other's keys.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "core/os.h"
#include "core/settings.h"
#include "support/scoped_data_dir.h"
#include "support/self_run.h"

namespace korvel {
namespace {

constexpr int KEYS = 300;

void write_keys(const char* prefix) {
  for (int i = 0; i < KEYS; ++i) settings_set(fmt::format("{}{}", prefix, i), "1");
}

// Run only as the child of the test below, in the parent's data folder.
TEST(SettingsProcesses, ChildWrites) {
  if (!os::env_var("KORVEL_SETTINGS_CHILD")) GTEST_SKIP() << "runs as the child of WritersInTwoProcessesKeepEveryKey";
  write_keys("child");
}

TEST(SettingsProcesses, WritersInTwoProcessesKeepEveryKey) {
  test::ScopedDataDir dir;
  os::set_env_var("KORVEL_SETTINGS_CHILD", "1");
  std::optional<int> child;
  std::thread runner([&] { child = test::run_this_test_exe("SettingsProcesses.ChildWrites", std::chrono::seconds(120)); });
  // The parent starts once the child writes, so the two overlap.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!settings_get("child0") && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  write_keys("parent");
  runner.join();
  os::set_env_var("KORVEL_SETTINGS_CHILD", "");
  ASSERT_EQ(child, std::optional<int>(0));
  const std::string text = settings_read();
  for (int i = 0; i < KEYS; ++i) {
    EXPECT_EQ(settings_text_get(text, fmt::format("parent{}", i)), "1") << i;
    EXPECT_EQ(settings_text_get(text, fmt::format("child{}", i)), "1") << i;
  }
}

}  // namespace
}  // namespace korvel
