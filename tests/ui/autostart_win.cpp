// Start with Windows against the prefix's real registry: the Run values as the registry itself
// and reg.exe read them.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/process.h"
#include "core/text.h"
#include "support/desktop_win.h"
#include "support/log_lines.h"
#include "support/run_key_win.h"
#include "support/scoped_data_dir.h"
#include "ui/autostart_win.h"

namespace korvel {
namespace {

using test::run_value;

// Copies unit by unit without conversion, since wchar_t is 16 bits wide on Windows. An unreadable
// path becomes an empty string.
std::wstring own_path() {
  const std::optional<std::u16string> p = own_program_path();
  return p ? std::wstring(p->begin(), p->end()) : std::wstring();
}

// The test exe stands in for korvel.exe: the value holds the running program's path.
class RunKeyTest : public ::testing::Test {
 protected:
  // The fixture's members are constructed before SetUp runs, so both ScopedUserValue objects exist
  // before these deletes. The tests then start with neither value present.
  void SetUp() override {
    test::delete_run_value(L"Korvel");
    test::delete_run_value(L"Tamberok");
    // An empty path would let the later comparisons expect a bare pair of quotes, so the test
    // stops here instead.
    ASSERT_FALSE(own_path().empty());
  }
  test::ScopedUserValue korvel_{test::RUN_KEY, L"Korvel"};
  test::ScopedUserValue tamberok_{test::RUN_KEY, L"Tamberok"};
  test::ScopedDataDir dir_;
};

// Asks reg.exe, a separate process, so the result does not depend on this program's own registry
// code. The exit code is 0 when the named value is found and not 0 when it is missing.
ProcessResult reg_query(const char* name) {
  return run_and_capture({system_program("reg"),
                          {"query", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "/v", name}, true},
                         std::chrono::seconds(60));
}

TEST_F(RunKeyTest, SwitchingOnWritesTheQuotedPathAndOffRemovesIt) {
  EXPECT_FALSE(autostart_enabled());
  set_autostart(true);
  EXPECT_TRUE(autostart_enabled());
  const auto v = run_value(L"Korvel");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(v->text, L"\"" + own_path() + L"\"");
  // The size is in bytes, two for each wide character: a path of 20 characters gives (20 + 3) * 2
  // = 46.
  EXPECT_EQ(v->size, (own_path().size() + 3) * 2);  // two quotes and the NUL

  const ProcessResult on = reg_query("Korvel");
  ASSERT_TRUE(on.exited()) << on.error;
  EXPECT_EQ(on.exit_code, 0u);
  // The string returned by own_path() is a temporary that lives until the end of this statement.
  // The view into it is therefore valid while narrow reads it, but must not be kept in a variable
  // of its own.
  const std::string path = narrow(std::u16string_view(reinterpret_cast<const char16_t*>(own_path().c_str())));
  EXPECT_NE(on.out.find("REG_SZ"), std::string::npos) << on.out;
  EXPECT_NE(on.out.find("\"" + path + "\""), std::string::npos) << on.out;

  set_autostart(false);
  EXPECT_FALSE(autostart_enabled());
  EXPECT_FALSE(run_value(L"Korvel"));
  const ProcessResult off = reg_query("Korvel");
  ASSERT_TRUE(off.exited()) << off.error;
  EXPECT_NE(off.exit_code, 0u) << off.out;

  // Off again while already off leaves the key as it is.
  set_autostart(false);
  EXPECT_FALSE(autostart_enabled());
}

TEST_F(RunKeyTest, AKorvelValueOfAnotherTypeCountsAsOff) {
  test::plant_run_dword(L"Korvel", 1);
  EXPECT_FALSE(autostart_enabled());
  // Asking for the state must not delete or convert the foreign value: it is still there, and
  // still a DWORD.
  ASSERT_TRUE(run_value(L"Korvel"));
  EXPECT_EQ(run_value(L"Korvel")->type, static_cast<DWORD>(REG_DWORD));
}

TEST_F(RunKeyTest, StartUpMovesTamberokToKorvelOnce) {
  test::plant_run_string(L"Tamberok", L"\"C:\\old\\tamberok.exe\"");
  carry_over_autostart();
  EXPECT_FALSE(run_value(L"Tamberok"));
  const auto v = run_value(L"Korvel");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(v->text, L"\"" + own_path() + L"\"");

  carry_over_autostart();
  EXPECT_EQ(run_value(L"Korvel")->text, L"\"" + own_path() + L"\"");
  const std::vector<std::string> log = test::log_texts();
  // Counts whole matching lines over both calls, so a second carry-over that logged the move again
  // would give 2.
  EXPECT_EQ(std::count(log.begin(), log.end(), "autostart: moved the Run value Tamberok to Korvel"), 1) << log.size();
}

TEST_F(RunKeyTest, NeitherValueChangesNothing) {
  carry_over_autostart();
  EXPECT_FALSE(run_value(L"Korvel"));
  EXPECT_FALSE(run_value(L"Tamberok"));
  EXPECT_TRUE(test::log_texts().empty());
}

// The registry itself, but every write refused as a locked-down key would.
class RefusingRunKey final : public RunKey {
 public:
  std::uint32_t write_string(std::u16string_view, std::u16string_view) override { return ERROR_ACCESS_DENIED; }
  // Deletes still reach the real key. If the carry-over deleted Tamberok after a refused write,
  // the value would really be gone and the test would notice.
  std::uint32_t remove(std::u16string_view name) override { return real_.remove(name); }
  bool has_string(std::u16string_view name) override { return real_.has_string(name); }
  bool exists(std::u16string_view name) override { return real_.exists(name); }

 private:
  SystemRunKey real_;
};

TEST_F(RunKeyTest, AFailedWriteKeepsTamberok) {
  test::plant_run_string(L"Tamberok", L"\"C:\\old\\tamberok.exe\"");
  RefusingRunKey key;
  // Uses the overload that takes the key and the path, the way to put the refusing key in place of
  // the system's.
  const CarryoverResult r = carry_over_autostart(key, own_program_path());
  EXPECT_EQ(r.outcome, Carryover::WriteFailed);
  EXPECT_EQ(r.error, static_cast<std::uint32_t>(ERROR_ACCESS_DENIED));
  ASSERT_TRUE(run_value(L"Tamberok"));
  EXPECT_EQ(run_value(L"Tamberok")->text, L"\"C:\\old\\tamberok.exe\"");
  EXPECT_FALSE(run_value(L"Korvel"));
}

}  // namespace
}  // namespace korvel
