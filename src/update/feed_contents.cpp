/*
 * Turns the bytes of a feed payload into a release and news entries, then decides which of them
 * concern the running program. Only broken JSON or a wrong schema is an error; a faulty release,
 * download or news entry is left out on its own while the rest is still read. The choosing
 * functions take the parsed contents together with an UpdateContext, so one snapshot of version,
 * platform, date and settings serves a whole check. Version texts are parsed anew at each
 * comparison, and one that does not parse makes the comparison false.
 */
#include "update/feed_contents.h"

#include <algorithm>
#include <charconv>

#include "core/settings.h"
#include "core/text.h"
#include "core/version.h"
#include "update/comma_list.h"
#include "update/feed_json.h"

namespace korvel {
namespace {

using feed_json::Json;
using feed_json::member;
using feed_json::string_member;

constexpr std::size_t kNoteChars = 240;
constexpr std::size_t kTitleChars = 60;
constexpr std::size_t kBodyChars = 240;
constexpr std::size_t kMaxNewsId = 64;

bool is_https_link(std::string_view text) { return text.size() >= 8 && text.starts_with("https://"); }

std::optional<std::string> https_member(const Json& object, const char* name) {
  const std::string* text = string_member(object, name);
  if (!text || !is_https_link(*text)) return std::nullopt;
  return *text;
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_alnum(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Dates are compared as texts, which is the calendar order only for exactly YYYY-MM-DD; any
// other text (a lone "9" sorts after every date) would show an entry for ever, so it is dropped.
bool is_iso_date(std::string_view text) {
  // The length is tested first so that the indexes here and in the loop stay inside the text.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!is_digit(text[i])) return false;
  }
  return true;
}

std::optional<std::string> date_member(const Json& object, const char* name) {
  const std::string* text = string_member(object, name);
  if (!text || !is_iso_date(*text)) return std::nullopt;
  return *text;
}

bool is_news_id(std::string_view id) {
  if (id.empty() || id.size() > kMaxNewsId) return false;
  return std::all_of(id.begin(), id.end(), [](char c) { return is_alnum(c) || c == '-' || c == '_'; });
}

// Decimal digits only, so a sign, a space or an empty text gives nothing. Leading zeros are
// accepted ("007" is 7), and a number above 64 bits, such as 18446744073709551616, makes
// from_chars report an error and gives nothing too.
std::optional<std::uint64_t> parse_u64(std::string_view digits) {
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_digit)) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// All three fields must be good or the whole entry is dropped. A "zip" inside the entry is not
// looked at here; parse_release reads it with a second call.
std::optional<Asset> parse_asset(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto url = https_member(value, "url");
  const std::string* sha = string_member(value, "sha256");
  const Json* size = member(value, "size");
  // Only an unsigned integer is an exact 64-bit size: negative numbers and fractions do not read.
  if (!url || !sha || sha->size() != 64 || !std::all_of(sha->begin(), sha->end(), is_hex) || !size ||
      !size->is_number_unsigned()) {
    return std::nullopt;
  }
  Asset asset;
  asset.url = *url;
  asset.sha256 = *sha;
  // Digests are later compared as plain text with lower-case hex, so "AB12..." from the feed has
  // to become "ab12..." here or a good download would fail its check.
  std::transform(asset.sha256.begin(), asset.sha256.end(), asset.sha256.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  asset.size = size->get<std::uint64_t>();
  return asset;
}

// Only the version is compulsory. A release whose platform entries are all dropped is still
// returned, and offered_entry then finds no download in it.
std::optional<Release> parse_release(const Json& value) {
  const std::string* version = string_member(value, "version");
  if (!version || !parse_version(*version)) return std::nullopt;
  Release release;
  // Kept without the white space the parser allows around it: the text is compared byte for
  // byte with settings values (which lose such white space) and becomes part of file names.
  release.version = std::string(trim_ws(*version));
  if (const Json* notes = member(value, "notes"); notes && notes->is_object()) {
    for (const auto& [language, text] : notes->items()) {
      if (text.is_string()) release.notes[language] = truncate_chars(text.get_ref<const std::string&>(), kNoteChars);
    }
  }
  if (const Json* platforms = member(value, "platforms"); platforms && platforms->is_object()) {
    for (const auto& [name, entry] : platforms->items()) {
      auto asset = parse_asset(entry);
      if (!asset) {
        // The dropped entry may be any kind of JSON value; string_member gives null when it is no
        // object. A plain http address puts the platform in this list even when other fields are
        // bad as well.
        const std::string* url = string_member(entry, "url");
        if (url && url->starts_with("http://")) release.plain_http_platforms.push_back(name);
        continue;
      }
      // A faulty archive is left out without costing the platform its main download.
      if (const Json* zip = member(entry, "zip")) {
        if (auto archive = parse_asset(*zip)) asset->zip = ZipAsset{archive->url, archive->sha256, archive->size};
      }
      release.platforms.emplace(name, std::move(*asset));
    }
  }
  // A value that does not parse leaves min_from unset, which updates_from takes as no lower limit.
  // The text is stored untrimmed, since parse_version trims it again when it is compared.
  if (const std::string* min_from = string_member(value, "min_from"); min_from && parse_version(*min_from)) {
    release.min_from = *min_from;
  }
  release.page = https_member(value, "page");
  return release;
}

std::optional<NewsItem> parse_news_item(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const std::string* id = string_member(value, "id");
  auto until = date_member(value, "until");
  if (!id || !is_news_id(*id) || !until) return std::nullopt;
  NewsItem item;
  item.id = *id;
  item.until = std::move(*until);
  // Presence is asked apart from validity: without "from" the entry has no first day, while a
  // "from" that is present must be a date.
  if (member(value, "from")) {
    item.from = date_member(value, "from");
    // A first day that is not a date cannot be compared; showing the entry early would be wrong.
    if (!item.from) return std::nullopt;
  }
  if (const Json* text = member(value, "text"); text && text->is_object()) {
    for (const auto& [language, entry] : text->items()) {
      const std::string* title = string_member(entry, "title");
      const std::string* body = string_member(entry, "body");
      // A language counts only with both title and body, so an "en" text lacking its body also
      // fails the test for "en" below.
      if (title && body) item.text[language] = {truncate_chars(*title, kTitleChars), truncate_chars(*body, kBodyChars)};
    }
  }
  if (!item.text.contains("en")) return std::nullopt;
  if (const Json* platforms = member(value, "platforms"); platforms && platforms->is_array()) {
    for (const Json& p : *platforms) {
      if (p.is_string()) item.platforms.push_back(p.get<std::string>());
    }
  }
  // Stored without parsing. A limit that is no version makes version_at_most false in
  // news_matches, so such an entry is hidden, not shown to everyone.
  if (const std::string* v = string_member(value, "min_version")) item.min_version = *v;
  if (const std::string* v = string_member(value, "max_version")) item.max_version = *v;
  item.link = https_member(value, "link");
  return item;
}

}  // namespace

FeedResult<FeedContents> read_payload(std::string_view bytes) {
  const Json doc = feed_json::parse(bytes);
  // The parser reports failure through this value and not by throwing, so it has to be tested
  // before the document is used.
  if (doc.is_discarded()) return FeedError::Malformed;
  return feed_json::read_payload_json(doc);
}

FeedResult<FeedContents> feed_json::read_payload_json(const Json& doc) {
  // The unsigned integer 1 alone: 1.0, "1" and -1 are other kinds.
  const Json* schema = member(doc, "schema");
  // A document that is not an object ends here too, because member gives null for it. The number
  // is fetched only after its kind is known.
  if (!schema || !schema->is_number_unsigned() || schema->get<std::uint64_t>() != 1) return FeedError::Schema;

  FeedContents contents;
  if (const Json* release = member(doc, "release"); release && release->is_object()) {
    // A faulty release leaves this empty, and the news is still read.
    contents.release = parse_release(*release);
  }
  if (const Json* news = member(doc, "news"); news && news->is_array()) {
    for (const Json& element : *news) {
      // Feed order is kept because choose_news takes the first entry that matches.
      if (auto item = parse_news_item(element)) contents.news.push_back(std::move(*item));
    }
  }
  return contents;
}

// Reads three numbers and an optional pre-release part after the first dash: "1.4.0-rc.2" gives 1,
// 4, 0 and the identifiers "rc" and "2". Without a dash the core is the whole text. A second dash
// or a "+" is refused, as neither is among the accepted characters.
std::optional<Version> parse_version(std::string_view text) {
  text = trim_ws(text);
  const std::size_t dash = text.find('-');
  std::string_view core = text.substr(0, dash);
  Version version;
  std::uint64_t* parts[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t dot = core.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    const auto value = parse_u64(core.substr(0, dot));
    if (!value) return std::nullopt;
    *parts[i] = *value;
    core = i < 2 ? core.substr(dot + 1) : std::string_view();
  }
  if (dash != std::string_view::npos) {
    const std::string_view pre = text.substr(dash + 1);
    if (pre.empty() || !std::all_of(pre.begin(), pre.end(), [](char c) { return is_alnum(c) || c == '.'; })) {
      return std::nullopt;
    }
    std::size_t start = 0;
    while (true) {
      const std::size_t dot = pre.find('.', start);
      // When no dot is left, npos - start exceeds what remains and substr stops at the end of the
      // text. Adjacent dots give an empty identifier, which is kept.
      version.pre.emplace_back(pre.substr(start, dot - start));
      if (dot == std::string_view::npos) break;
      start = dot + 1;
    }
  }
  return version;
}

std::strong_ordering compare_versions(const Version& a, const Version& b) {
  if (const auto c = a.major <=> b.major; c != 0) return c;
  if (const auto c = a.minor <=> b.minor; c != 0) return c;
  if (const auto c = a.patch <=> b.patch; c != 0) return c;
  // A release is greater than its pre-releases.
  if (a.pre.empty() && b.pre.empty()) return std::strong_ordering::equal;
  if (a.pre.empty()) return std::strong_ordering::greater;
  if (b.pre.empty()) return std::strong_ordering::less;
  const std::size_t n = std::min(a.pre.size(), b.pre.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Identifiers made of digits are compared as numbers, because as text "10" would come before
    // "2". One too large for 64 bits does not parse and is compared as text.
    const auto na = parse_u64(a.pre[i]);
    const auto nb = parse_u64(b.pre[i]);
    std::strong_ordering c = std::strong_ordering::equal;
    if (na && nb) {
      c = *na <=> *nb;
    } else if (na || nb) {
      c = na ? std::strong_ordering::less : std::strong_ordering::greater;  // numbers first
    } else {
      // Byte order, so case counts and "RC" comes before "rc". The comparison with 0 turns the int
      // into an ordering.
      c = a.pre[i].compare(b.pre[i]) <=> 0;
    }
    if (c != 0) return c;
  }
  // All shared identifiers are equal, so the longer list is the greater: "rc" < "rc.1".
  return a.pre.size() <=> b.pre.size();
}

// This is not the negation of version_at_most: for a text such as "1.x" both return false, so a
// caller must use the one whose false is the cautious answer.
bool is_newer_version(std::string_view a, std::string_view b) {
  const auto va = parse_version(a);
  const auto vb = parse_version(b);
  return va && vb && compare_versions(*va, *vb) > 0;
}

bool version_at_most(std::string_view a, std::string_view b) {
  const auto va = parse_version(a);
  const auto vb = parse_version(b);
  return va && vb && compare_versions(*va, *vb) <= 0;
}

UpdateContext update_context(std::string_view today) {
  UpdateContext context;
  context.version = std::string(PROGRAM_VERSION);
  context.platform = std::string(kFeedPlatform);
  context.today = std::string(today);
  // When settings_get yields nothing, the context holds no seen ids and no failed version, so
  // neither rules anything out.
  context.news_seen = split_comma_list(settings_get("news_seen").value_or(""));
  context.update_failed = settings_get("update_failed").value_or("");
  return context;
}

bool news_matches(const NewsItem& item, const UpdateContext& context) {
  // Both limits are inclusive: an entry whose "until" or "from" equals today is still shown.
  if (item.until < context.today) return false;
  if (item.from && *item.from > context.today) return false;
  if (!item.platforms.empty() &&
      std::find(item.platforms.begin(), item.platforms.end(), context.platform) == item.platforms.end()) {
    return false;
  }
  if (item.min_version && !version_at_most(*item.min_version, context.version)) return false;
  if (item.max_version && !version_at_most(context.version, *item.max_version)) return false;
  return std::find(context.news_seen.begin(), context.news_seen.end(), item.id) == context.news_seen.end();
}

std::optional<NewsItem> choose_news(const std::vector<NewsItem>& news, const UpdateContext& context) {
  for (const NewsItem& item : news) {
    if (news_matches(item, context)) return item;
  }
  return std::nullopt;
}

std::optional<Asset> offered_entry(const std::optional<Release>& release, const UpdateContext& context) {
  // The failed version is matched by its exact text and only that one is held back; a later
  // release is offered again. An empty update_failed matches no release, since a text that parses
  // as a version is never empty. min_from is not tested here; updates_from does that separately.
  if (!release || !is_newer_version(release->version, context.version) || release->version == context.update_failed) {
    return std::nullopt;
  }
  const auto it = release->platforms.find(context.platform);
  if (it == release->platforms.end()) return std::nullopt;
  return it->second;
}

bool updates_from(const Release& release, std::string_view running_version) {
  return !release.min_from || version_at_most(*release.min_from, running_version);
}

// Counts characters, not bytes, and never cuts inside one: in "aéb" the é takes two bytes, so n =
// 2 keeps three bytes. A text with fewer than n characters is returned whole.
std::string truncate_chars(std::string_view text, std::size_t n) {
  std::size_t end = 0;
  for (std::size_t count = 0; end < text.size() && count < n; ++count) {
    ++end;
    // Continuation bytes belong to the character before them.
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return std::string(text.substr(0, end));
}

}  // namespace korvel
