// Natively the system language comes from the locale variables; these tests set them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/i18n.h"
#include "core/os.h"

namespace korvel {
namespace {

// Sets the three locale variables for one test and puts the old values back.
class ScopedLocale {
 public:
  ScopedLocale(const char* lc_all, const char* lc_messages, const char* lang) {
    for (int i = 0; i < 3; ++i) saved_[i] = os::env_var(NAMES[i]);
    const char* values[] = {lc_all, lc_messages, lang};
    for (int i = 0; i < 3; ++i) os::set_env_var(NAMES[i], values[i]);
  }
  ~ScopedLocale() {
    for (int i = 0; i < 3; ++i) os::set_env_var(NAMES[i], saved_[i].value_or(""));
  }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

 private:
  static constexpr const char* NAMES[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::optional<std::string> saved_[3];
};

TEST(SystemUiLangid, FirstSetLocaleVariableDecides) {
  struct Case {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    Lang want;
  };
  const Case cases[] = {
      {"", "", "uk_UA.UTF-8", Lang::Uk},
      {"", "ja_JP.UTF-8", "uk_UA.UTF-8", Lang::Ja},
      {"pl_PL.UTF-8", "ja_JP.UTF-8", "uk_UA.UTF-8", Lang::Pl},
      {"C", "", "fr_FR.UTF-8", Lang::En},
      {"", "", "", Lang::En},
  };
  for (const Case& c : cases) {
    const ScopedLocale locale(c.lc_all, c.lc_messages, c.lang);
    EXPECT_EQ(lang_from_langid(system_ui_langid()), c.want)
        << c.lc_all << " / " << c.lc_messages << " / " << c.lang;
  }
}

}  // namespace
}  // namespace korvel
