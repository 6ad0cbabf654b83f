// The news items the user has already been shown, kept in the news_seen setting so that the
// menu never offers one twice.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvel {

// The news_seen setting keeps at most this many ids, the most recent last.
constexpr std::size_t NEWS_SEEN_MAX = 20;

// The stored list with the id moved to (or added at) its end and only the last ids kept.
// Empty pieces of a damaged value are dropped, so they never take places in the list.
std::string news_seen_with(std::string_view stored, std::string_view id);

// Adds the id to news_seen in one settings update; failures are logged by the settings store,
// and a stored value with empty pieces, repaired on the way, is logged once.
void mark_news_seen(std::string_view id);

}  // namespace korvel
