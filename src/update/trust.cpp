/*
 * Combines the built-in root keys with the revoked_keys setting, which is read from settings.txt
 * on each stored_trust_anchors call, so a newly stored revocation counts from the next call.
 */
#include "update/trust.h"

#include "core/settings.h"
#include "update/comma_list.h"
#include "update/feed_build.h"

namespace korvel {

TrustAnchors trust_anchors(std::string_view revoked_keys) {
  const auto roots = built_in_root_keys();
  return TrustAnchors{{roots[0], roots[1]}, {roots[1]}, split_comma_list(revoked_keys)};
}

std::optional<TrustAnchors> stored_trust_anchors() {
  const SettingsText settings = settings_load();
  if (settings.unread("revoked_keys")) return std::nullopt;
  return trust_anchors(settings_text_get(settings.text, "revoked_keys").value_or(""));
}

}  // namespace korvel
