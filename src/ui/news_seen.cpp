/*
 * Keeps a comma-separated list of ids in one setting. news_seen_with builds the new list from
 * plain text, and mark_news_seen calls it inside settings_edit, so the old list is read from the
 * same text that the new one is written to.
 */
#include "ui/news_seen.h"

#include <algorithm>
#include <vector>

#include "core/log.h"
#include "core/settings.h"
#include "update/comma_list.h"

namespace korvel {
namespace {

bool has_empty_pieces(std::string_view list) {
  return list.starts_with(',') || list.ends_with(',') || list.find(",,") != std::string_view::npos;
}

}  // namespace

std::string news_seen_with(std::string_view stored, std::string_view id) {
  std::vector<std::string> ids = split_comma_list(stored);
  // Erasing before appending moves a known id: "a,b,c" with a becomes "b,c,a".
  std::erase(ids, id);
  ids.emplace_back(id);
  // With 20 stored ids and a new one, first is 1 and the oldest drops out.
  const std::size_t first = ids.size() > NEWS_SEEN_MAX ? ids.size() - NEWS_SEEN_MAX : 0;
  std::string out;
  for (std::size_t i = first; i < ids.size(); ++i) {
    if (!out.empty()) out += ',';
    out += ids[i];
  }
  return out;
}

void mark_news_seen(std::string_view id) {
  if (!settings_value_ok("news_seen", id)) return;
  bool damaged = false;
  const bool written = settings_edit([&](const std::string& text) {
    const std::string stored = settings_text_get(text, "news_seen").value_or("");
    damaged = has_empty_pieces(stored);
    return settings_text_set(text, "news_seen", news_seen_with(stored, id));
  });
  // Logged outside the settings lock; once written the value is whole, so this comes once.
  if (written && damaged) log_line("news: dropped the empty pieces of news_seen");
}

}  // namespace korvel
