// The trust anchors every reader of the update feed verifies it with: the worker, the
// installer and the start-up handling.
#pragma once

#include <optional>
#include <string_view>

#include "update/feed.h"

namespace korvel {

// Both built-in root keys sign; the second alone endorses; the stored revocations as given.
TrustAnchors trust_anchors(std::string_view revoked_keys);

// trust_anchors of the revoked_keys setting (absent is empty); nothing while settings.txt, or
// its revoked_keys line, cannot be read: a revoked key must not count as trusted meanwhile.
std::optional<TrustAnchors> stored_trust_anchors();

}  // namespace korvel
