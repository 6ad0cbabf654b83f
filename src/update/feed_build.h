// What the build fixes about the update feed: its address and the two root keys trusted to
// sign it (the second one alone endorses keys and signs revocations).
#pragma once

#include <array>
#include <string_view>

#include "update/feed.h"

namespace korvel {

// The https address the update feed is fetched from.
std::string_view update_feed_url();

// The built-in root keys, first then second.
std::array<PublicKey, 2> built_in_root_keys();

}  // namespace korvel
