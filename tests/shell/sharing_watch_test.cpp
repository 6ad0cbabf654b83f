/*
 * Checks the two halves of the sharing watch: judging a window title, and turning each check's
 * result into the shared flag and log lines. Titles go through sharing_title, which cuts and
 * converts them, before is_sharing_title compares them.
 */
#include <gtest/gtest.h>

#include "shell/sharing_watch.h"

namespace korvel {
namespace {

TEST(SharingTitle, SignsAreExactAndCaseSensitive) {
  struct Case {
    std::u16string title;
    bool sign;
  };
  // The sign is 23 units long, so the title has 600 and ends with it. The first 511 are all x;
  // dropping the first 89 instead leaves 511 with the sign whole.
  const std::u16string long_title = std::u16string(600 - 23, u'x') + u"is sharing your screen.";
  const Case cases[] = {
      {u"ZOOM Sharing Frame Window", true},
      {u"Zoom Sharing Frame Window", false},
      {u"ZOOM Sharing Frame Window ", false},
      {u"Ann Lee is sharing your screen.", true},
      {u"is sharing your screen.", true},
      {u"Ann Lee is sharing your screen", false},
      {u"Ann Lee Is sharing your screen.", false},
      {u"", false},
      // Judged on the 511 units the title buffer holds, so the sign at its end is cut off.
      {long_title, false},
      {long_title.substr(600 - 511), true},
      // An unpaired surrogate becomes U+FFFD and does not hide the sign after it.
      {std::u16string(1, char16_t(0xD800)) + u" is sharing your screen.", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_sharing_title(sharing_title(c.title)), c.sign) << sharing_title(c.title);
  }
  EXPECT_EQ(sharing_title(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(SharingCheck, LogsTheSignOncePerEpisodeAndEachChangeOfTheFlag) {
  SharingWatch watch;
  std::atomic<bool> flag{false};
  std::vector<std::string> lines;
  const Clock::time_point t0{};
  int second = 0;
  // Checks run at 0 to 5 s. Those at 1 and 2 s are one episode and log the sign once; the one at 5
  // s starts a second and logs it again.
  for (const bool found : {false, true, true, false, false, true}) {
    for (std::string& l : finish_sharing_check(watch, flag, found, t0 + std::chrono::seconds(second++))) {
      lines.push_back(std::move(l));
    }
    EXPECT_EQ(flag.load(), found);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"shy: share sign window title", "shy: sharing=true", "shy: sharing=false",
                                             "shy: share sign window title", "shy: sharing=true"}));
  EXPECT_EQ(watch.since, t0 + std::chrono::seconds(5));
}

}  // namespace
}  // namespace korvel
