// Comma-separated lists of ids in settings.txt (revoked_keys, news_seen).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// The pieces between commas, in order, with empty pieces left out; pieces are not trimmed.
std::vector<std::string> split_comma_list(std::string_view text);

}  // namespace korvel
