// The contents of a verified update feed's payload: at most one release with its downloads and
// notes, the news entries, the version texts and their order, and the rules that pick the news
// entry to show and decide whether the release is offered to this copy. All pure except
// update_context, which reads two settings.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/feed_error.h"

namespace korvel {

// The platform name of this program in the feed.
inline constexpr std::string_view kFeedPlatform = "windows-x64";

// A downloadable file without a second archive of itself.
struct ZipAsset {
  std::string url;       // begins with "https://"
  std::string sha256;    // 64 lower-case hexadecimal digits
  std::uint64_t size{};  // exact size in bytes

  friend bool operator==(const ZipAsset&, const ZipAsset&) = default;
};

// One downloadable file of a release, for one platform.
struct Asset {
  std::string url;       // begins with "https://"
  std::string sha256;    // 64 lower-case hexadecimal digits
  std::uint64_t size{};  // exact size in bytes
  std::optional<ZipAsset> zip;  // the same release as an archive; read, never used here

  friend bool operator==(const Asset&, const Asset&) = default;
};

struct Release {
  std::string version;  // accepted by parse_version; without white space at its ends
  std::map<std::string, std::string> notes;   // language code -> at most 240 characters
  std::map<std::string, Asset> platforms;     // platform name -> its download
  std::optional<std::string> min_from;        // oldest version that may update to this one
  std::optional<std::string> page;            // "https://" web page of the release
  // Platforms whose entry was dropped because its download address is plain http://.
  std::vector<std::string> plain_http_platforms;
};

struct NewsText {
  std::string title;  // at most 60 characters
  std::string body;   // at most 240 characters
};

struct NewsItem {
  std::string id;                      // 1 to 64 of A-Z a-z 0-9 - _
  std::string until;                   // last day shown, YYYY-MM-DD
  std::optional<std::string> from;     // first day shown, YYYY-MM-DD
  std::map<std::string, NewsText> text;  // language code -> text; always holds "en"
  std::vector<std::string> platforms;  // empty: every platform
  std::optional<std::string> min_version;  // any text; parsed only when filtering
  std::optional<std::string> max_version;
  std::optional<std::string> link;     // "https://" link
};

struct FeedContents {
  std::optional<Release> release;
  std::vector<NewsItem> news;  // in feed order
};

struct Version {
  std::uint64_t major{};
  std::uint64_t minor{};
  std::uint64_t patch{};
  std::vector<std::string> pre;  // pre-release identifiers; empty for a plain release
};

// The inputs of one update check.
struct UpdateContext {
  std::string version;                 // the running version
  std::string platform;                // kFeedPlatform
  std::string today;                   // YYYY-MM-DD
  std::vector<std::string> news_seen;  // ids of news the user has seen
  std::string update_failed;           // the version whose install was rolled back, or ""
};

// Reads a payload whose signature has verified: Malformed when it is not JSON, Schema when it
// is not an object holding "schema" as the unsigned integer 1. Bad releases and news entries
// are left out, never refused.
FeedResult<FeedContents> read_payload(std::string_view bytes);

std::optional<Version> parse_version(std::string_view text);
std::strong_ordering compare_versions(const Version& a, const Version& b);
// False whenever either text is not a version.
bool is_newer_version(std::string_view a, std::string_view b);
bool version_at_most(std::string_view a, std::string_view b);

// The running version and platform, the given date, and the news_seen and update_failed
// settings.
UpdateContext update_context(std::string_view today);

bool news_matches(const NewsItem& item, const UpdateContext& context);
std::optional<NewsItem> choose_news(const std::vector<NewsItem>& news, const UpdateContext& context);
// The download for this platform when the release is newer than the running version and is not
// the one whose install failed.
std::optional<Asset> offered_entry(const std::optional<Release>& release, const UpdateContext& context);
// Whether the release may be installed over the running version: true without a `min_from`,
// else when `min_from` is at most the running version.
bool updates_from(const Release& release, std::string_view running_version);

// The first n Unicode scalar values of a UTF-8 text (a malformed byte counts as one).
std::string truncate_chars(std::string_view text, std::size_t n);

}  // namespace korvel
