/*
 * Checks how parse_show reads a value: intro must match exactly, while wizard may be followed by a
 * step.
 */
#include "shell/show.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

// Colons and a plus before the digits are skipped, so wizard:::+4 gives 4. Without digits there,
// as in wizard:-2, the step is 1, and a number too large for 32 bits stops at 4294967295.
TEST(ShowValue, IntroOrTheWizardAtAStep) {
  struct Case {
    const char* value;
    std::optional<ShowRequest> want;
  } cases[] = {
      {"intro", ShowRequest{true, 1}},
      {"Intro", std::nullopt},
      {"intro:2", std::nullopt},
      {"", std::nullopt},
      {"settings", std::nullopt},
      {"wizard", ShowRequest{false, 1}},
      {"wizard:", ShowRequest{false, 1}},
      {"wizard:3", ShowRequest{false, 3}},
      {"wizard3", ShowRequest{false, 3}},
      {"wizard:::+4", ShowRequest{false, 4}},
      {"wizard:+", ShowRequest{false, 1}},
      {"wizard:-", ShowRequest{false, 1}},
      {"wizard:-2", ShowRequest{false, 1}},
      {"wizard:two", ShowRequest{false, 1}},
      {"wizard:0", ShowRequest{false, 0}},  // the wizard shows step 0 as the first
      {"wizard:99999999999", ShowRequest{false, 4294967295u}},
  };
  for (const Case& c : cases) {
    const std::optional<ShowRequest> got = parse_show(c.value);
    // Ends the test on a mismatch, so that want is not read below while empty.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.value;
    if (got) {
      EXPECT_EQ(got->intro, c.want->intro) << c.value;
      EXPECT_EQ(got->step, c.want->step) << c.value;
    }
  }
}

}  // namespace
}  // namespace korvel
