#include "ui/news_seen.h"

#include <algorithm>
#include <vector>

#include "core/settings.h"
#include "update/comma_list.h"

namespace korvel {

std::string news_seen_with(std::string_view stored, std::string_view id) {
  std::vector<std::string> ids = split_comma_list(stored);
  std::erase(ids, id);
  ids.emplace_back(id);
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
  settings_edit([&](const std::string& text) {
    const std::string stored = settings_text_get(text, "news_seen").value_or("");
    return settings_text_set(text, "news_seen", news_seen_with(stored, id));
  });
}

}  // namespace korvel
