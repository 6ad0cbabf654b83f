// read_payload and the rules over what it reads, on any bytes: a payload reads or is refused,
// and what reads keeps its limits (https links, lower-case digests, cut texts, "en" news).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "update/feed_contents.h"

namespace {

// Calls abort itself rather than using assert, so a broken rule still stops the fuzzer in a build
// with NDEBUG.
void check(bool holds) {
  if (!holds) std::abort();
}

bool https(std::string_view link) { return link.size() >= 8 && link.starts_with("https://"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto result = korvel::read_payload(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!result) return 0;
  // Fixed values, with no clock or real settings read, so a crashing input replays the same way.
  korvel::UpdateContext context{"1.2.4", "windows-x64", "2026-12-15", {"seen"}, "1.3.0"};
  if (const auto& release = result->release) {
    check(korvel::parse_version(release->version).has_value());
    for (const auto& [name, asset] : release->platforms) {
      check(https(asset.url) && asset.sha256.size() == 64);
      check(asset.sha256.find_first_not_of("0123456789abcdef") == std::string::npos);
    }
    if (release->page) check(https(*release->page));
    // The result is dropped: this only runs the comparison on whatever min_from the reader let
    // through.
    if (release->min_from) (void)korvel::version_at_most(*release->min_from, context.version);
    const auto offered = korvel::offered_entry(release, context);
    // No offer passes; an offer must not be the version recorded in update_failed.
    check(!offered || release->version != context.update_failed);
  }
  for (const korvel::NewsItem& item : result->news) {
    check(item.text.contains("en") && !item.id.empty() && item.id.size() <= 64);
    for (const auto& [language, text] : item.text) {
      // A text that truncation leaves unchanged is within its limit, counted as truncate_chars
      // counts.
      check(korvel::truncate_chars(text.title, 60) == text.title && korvel::truncate_chars(text.body, 240) == text.body);
    }
    if (item.link) check(https(*item.link));
    (void)korvel::news_matches(item, context);
  }
  (void)korvel::choose_news(result->news, context);
  return 0;
}
