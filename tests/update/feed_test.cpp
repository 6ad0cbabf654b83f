// The feed rules the signed vectors do not reach: texts cut by characters, the news and offer
// rules against a context, the settings update_context reads, huge and deeply nested input,
// and the root keys a test build carries.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/settings.h"
#include "core/version.h"
#include "feed_test_keys.h"
#include "support/scoped_data_dir.h"
#include "update/feed.h"
#include "update/feed_build.h"

namespace korvel {
namespace {

using test_keys::TestKey;

// The tables below need this to be at least 1.0.0 and below 1.3.0: OfferedEntry treats 1.3.0 as
// newer. Raising the program version past that means changing their numbers.
const std::string RUNNING(PROGRAM_VERSION);

// Both keys may sign a feed, but only R2 may endorse. No key is revoked, so a refusal in these
// tests has another cause.
TrustAnchors test_anchors() {
  TrustAnchors a;
  a.signing_keys = {test_keys::test_key_pair(TestKey::R1).public_key, test_keys::test_key_pair(TestKey::R2).public_key};
  a.endorsing_keys = {a.signing_keys[1]};
  return a;
}

TEST(TruncateChars, CountsScalarValues) {
  EXPECT_EQ(truncate_chars(std::string(61, 't'), 60), std::string(60, 't'));
  std::string body;
  for (int i = 0; i < 100; ++i) body += "a\u00e9\U0001F328";  // 1-, 2- and 4-byte characters
  const std::string cut = truncate_chars(body, 240);
  // 240 characters are 80 rounds of the three, each 1 + 2 + 4 bytes long, so 560 bytes remain. A
  // cut by bytes would stop far earlier and could split a character.
  EXPECT_EQ(cut.size(), 80u * (1 + 2 + 4));
  EXPECT_EQ(truncate_chars(cut, 240), cut);
  EXPECT_EQ(truncate_chars("\u00e9", 0), "");
  EXPECT_EQ(truncate_chars("ab", 5), "ab");
  // A stray continuation byte cannot make the cut run past the text.
  EXPECT_EQ(truncate_chars("\x80\x80\x80", 1), "\x80\x80\x80");
}

TEST(ReadPayload, CutsNotesTitlesAndBodies) {
  // One character over the limit of 60, so exactly one is lost.
  const std::string title(61, 'T');
  std::string body;
  for (int i = 0; i < 300; ++i) body += "\u00e9";
  // fmt prints doubled braces as single ones. {0} is the title, and {1} and {2} both get the
  // 300-character text, once as the news body and once as the release notes.
  const std::string p = fmt::format(
      R"({{"schema":1,"release":{{"version":"1.3.0","notes":{{"en":"{2}"}}}},)"
      R"("news":[{{"id":"n","until":"2026-12-31","text":{{"en":{{"title":"{0}","body":"{1}"}},"fr":{{"title":"F","body":"B"}}}}}}]}})",
      title, body, body);
  const auto contents = read_payload(p);
  ASSERT_TRUE(contents.ok());
  ASSERT_TRUE(contents->release.has_value());
  // Each character takes two bytes, so the 240 that are kept fill 480 bytes.
  EXPECT_EQ(contents->release->notes.at("en"), body.substr(0, 240 * 2));
  ASSERT_EQ(contents->news.size(), 1u);
  EXPECT_EQ(contents->news[0].text.at("en").title, std::string(60, 'T'));
  EXPECT_EQ(contents->news[0].text.at("en").body, body.substr(0, 240 * 2));
  EXPECT_EQ(contents->news[0].text.at("fr").title, "F");
}

// An item with no version bounds, start date or platforms, which matches any context up to its
// last day. Tests then add the one rule they look at.
NewsItem news(std::string id) {
  NewsItem item;
  item.id = std::move(id);
  item.until = "2026-12-31";
  item.text["en"] = {"T", "B"};
  return item;
}

// The braces fill the fields by position: version, platform, day, news seen and failed update. The
// last two are empty, so they hide nothing.
UpdateContext context_on(std::string today) {
  return UpdateContext{std::string(PROGRAM_VERSION), std::string(kFeedPlatform), std::move(today), {}, ""};
}

TEST(NewsMatches, DateWindowIncludesBothEnds) {
  NewsItem item = news("n");
  item.from = "2026-12-10";
  item.until = "2026-12-15";
  struct Case {
    const char* today;
    bool shown;
  } cases[] = {{"2026-12-09", false}, {"2026-12-10", true}, {"2026-12-15", true}, {"2026-12-16", false}};
  for (const Case& c : cases) EXPECT_EQ(news_matches(item, context_on(c.today)), c.shown) << c.today;
}

TEST(NewsMatches, VersionBoundsPlatformsAndSeen) {
  const UpdateContext context = context_on("2026-12-15");
  // Bounds include the version itself, and a missing bound does not limit. One that is no version,
  // such as "junk", hides the item instead of being ignored. A release candidate sorts before its
  // release, so a maximum of RUNNING-rc.1 excludes RUNNING.
  struct Case {
    std::optional<std::string> min, max;
    bool shown;
  } cases[] = {
      {"2.0.0", {}, false}, {RUNNING, {}, true},   {{}, RUNNING, true},  {{}, "1.2", false},
      {"1.0.0", "1.3.0", true}, {"junk", {}, false}, {{}, RUNNING + "-rc.1", false},
  };
  for (const Case& c : cases) {
    NewsItem item = news("n");
    item.min_version = c.min;
    item.max_version = c.max;
    EXPECT_EQ(news_matches(item, context), c.shown) << c.min.value_or("-") << " " << c.max.value_or("-");
  }
  NewsItem other = news("n");
  // An empty platform list means every platform. Once it has entries, one of them has to be the
  // context's.
  other.platforms = {"linux-x64"};
  EXPECT_FALSE(news_matches(other, context));
  other.platforms.push_back("windows-x64");
  EXPECT_TRUE(news_matches(other, context));
  UpdateContext seen = context;
  seen.news_seen = {"x", "n"};
  EXPECT_FALSE(news_matches(news("n"), seen));
}

TEST(ChooseNews, FirstMatchInFeedOrderSkippingSeen) {
  const std::vector<NewsItem> list = {news("a"), news("b"), news("c")};
  UpdateContext context = context_on("2026-12-15");
  EXPECT_EQ(choose_news(list, context)->id, "a");
  // The news seen is skipped and the next in feed order is taken, so several items come up one
  // after another.
  context.news_seen = {"a"};
  EXPECT_EQ(choose_news(list, context)->id, "b");
  context.news_seen = {"a", "b", "c"};
  EXPECT_FALSE(choose_news(list, context).has_value());
}

TEST(OfferedEntry, NewerNotFailedAndForThisPlatform) {
  Release release;
  release.version = "1.3.0";
  // The fields are address, hash, size and an optional zip. The hash has the 64 hex digits of a
  // SHA-256.
  release.platforms["windows-x64"] = Asset{"https://example.invalid/k.exe", std::string(64, 'a'), 5, {}};
  UpdateContext context = context_on("2026-12-15");
  ASSERT_TRUE(offered_entry(release, context).has_value());
  EXPECT_EQ(offered_entry(release, context)->size, 5u);
  EXPECT_FALSE(offered_entry(std::nullopt, context).has_value());
  context.update_failed = "1.3.0";
  EXPECT_FALSE(offered_entry(release, context).has_value());
  // A failure of another version does not hold this one back. That leaves the equal version set on
  // the next line as the sole reason for the refusal.
  context.update_failed = "1.2.9";
  context.version = "1.3.0";
  EXPECT_FALSE(offered_entry(release, context).has_value());
  context.version = RUNNING;
  // The new map is built from a copy of the old entry before it replaces the old one, so reading
  // from the same map here is fine.
  release.platforms = {{"windows-arm64", release.platforms.at("windows-x64")}};
  EXPECT_FALSE(offered_entry(release, context).has_value());
}

TEST(UpdatesFrom, NeedsTheRunningVersionAtLeastAtTheReleasesMinimum) {
  // Numbers are compared as numbers: 1.10.0 is above 1.2.0, though as text it would sort below. A
  // candidate of the minimum itself is still too old, and no minimum lets any version update.
  const struct {
    std::optional<std::string> min_from;
    const char* running;
    bool allowed;
  } cases[] = {
      {"1.2.0", "1.1.9", false}, {"1.2.0", "1.2.0", true},   {"1.2.0", "1.2.3", true},
      {"1.2.0", "1.10.0", true}, {"1.2.0", "1.2.0-rc.1", false}, {std::nullopt, "0.0.1", true},
  };
  for (const auto& c : cases) {
    Release release;
    release.version = "9.0.0";
    release.min_from = c.min_from;
    EXPECT_EQ(updates_from(release, c.running), c.allowed) << c.min_from.value_or("none") << " from " << c.running;
  }
}

TEST(UpdateContext, ReadsNewsSeenAndUpdateFailed) {
  test::ScopedDataDir dir;
  // No settings file has been written yet, so this shows the defaults.
  UpdateContext empty = update_context("2026-12-15");
  EXPECT_EQ(empty.version, PROGRAM_VERSION);
  EXPECT_EQ(empty.platform, "windows-x64");
  EXPECT_EQ(empty.today, "2026-12-15");
  EXPECT_TRUE(empty.news_seen.empty());
  EXPECT_EQ(empty.update_failed, "");
  // The empty piece between the two commas must not become an id.
  test::write_all(settings_path(), "news_seen=a,,b\nupdate_failed=1.3.0\n");
  const UpdateContext stored = update_context("2026-12-16");
  EXPECT_EQ(stored.news_seen, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(stored.update_failed, "1.3.0");
}

// Outside input of any size or shape gets a refusal, never a crash or an unbounded recursion.
TEST(VerifyFeed, DeepNestingIsRefused) {
  const TrustAnchors anchors = test_anchors();
  // The same text gets a different error by where it stands: as the feed itself it is malformed,
  // as a payload it breaks the schema. Signed, it passes the outer checks and fails as a payload.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_EQ(verify_feed(deep, anchors).error(), FeedError::Malformed);
  EXPECT_EQ(read_payload(deep).error(), FeedError::Schema);
  EXPECT_EQ(verify_feed(test_keys::signed_feed(deep, {TestKey::R1}), anchors).error(), FeedError::Schema);
}

TEST(VerifyFeed, TenMegabytePayloadReads) {
  const TrustAnchors anchors = test_anchors();
  // A 10 MB payload, correctly signed, still reads; its news are all kept, their bodies cut.
  std::string news = "[";
  std::size_t items = 0;
  // The size is tested before each item is added, so the text ends just over 10 MB with about 500
  // items of some 20,000 bytes each.
  for (; news.size() < 10'000'000; ++items) {
    news += fmt::format(R"({}{{"id":"n{}","until":"2026-12-31","text":{{"en":{{"title":"T","body":"{}"}}}}}})",
                        items == 0 ? "" : ",", items, std::string(20000, 'b'));
  }
  news += "]";
  // Signed with R2 alone: one valid signature by either signing key is enough.
  const auto big = verify_feed(test_keys::signed_feed(R"({"schema":1,"news":)" + news + "}", {TestKey::R2}), anchors);
  ASSERT_TRUE(big.ok()) << feed_error_text(big.error());
  ASSERT_EQ(big->news.size(), items);
  EXPECT_EQ(big->news.back().text.at("en").body, std::string(240, 'b'));
}

TEST(VerifyFeed, NoJsonTextIsMalformed) {
  const TrustAnchors anchors = test_anchors();

  EXPECT_EQ(verify_feed("", anchors).error(), FeedError::Malformed);
  // The reader would stop at a NUL byte and take what stands before it.
  EXPECT_EQ(verify_feed(std::string("{\"payload\":\"\",\"sigs\":[]}\0x", 26), anchors).error(), FeedError::Malformed);
  // The NUL is added as a character because a plain literal would end there when turned into a
  // string. What stands before it is a complete payload, so stopping early would accept the text
  // and ignore the rest.
  const std::string nul_payload = std::string(R"({"schema":1})") + '\0' + "x";
  EXPECT_EQ(read_payload(nul_payload).error(), FeedError::Malformed);
}

TEST(VerifyFeed, EmptyPayloadIsSignedButNoDocument) {
  // An empty base64 text decodes to no bytes: a signature over just the prefix verifies, and
  // the empty payload is then not JSON.
  EXPECT_EQ(verify_feed(test_keys::signed_feed("", {TestKey::R1}), test_anchors()).error(), FeedError::Malformed);
}

// The vector file names its expected errors by these texts, so a changed wording has to be changed
// there too.
TEST(FeedError, Texts) {
  EXPECT_EQ(feed_error_text(FeedError::Malformed), "malformed");
  EXPECT_EQ(feed_error_text(FeedError::Signature), "signature");
  EXPECT_EQ(feed_error_text(FeedError::Schema), "schema");
  EXPECT_EQ(feed_error_text(FeedError::RevokedKey), "revoked key");
  EXPECT_EQ(feed_error_text(FeedError::RevokesRootKey), "revokes the root key");
}

// The tests configure no keys, so the program trusts the test roots and the tests' feeds verify
// with built_in_root_keys, as the update worker builds its anchors.
TEST(FeedBuild, TestBuildTrustsTheTestRoots) {
  const auto roots = built_in_root_keys();
  // The order matters: the anchors below let both roots sign but only the second endorse.
  EXPECT_EQ(roots[0], test_keys::test_key_pair(TestKey::R1).public_key);
  EXPECT_EQ(roots[1], test_keys::test_key_pair(TestKey::R2).public_key);
  EXPECT_TRUE(update_feed_url().starts_with("https://"));
  TrustAnchors anchors{{roots[0], roots[1]}, {roots[1]}, {}};
  EXPECT_TRUE(verify_feed(test_keys::signed_feed(R"({"schema":1})", {TestKey::R2}), anchors).ok());
}

}  // namespace
}  // namespace korvel
