// verify_feed on any bytes, trusting the test root keys, so that inputs grown from the signed
// seeds reach the revocation rules and the payload reader. Whatever comes in, the result is a
// verified feed or one of the refusals, and a feed that verified never repeats a stored id.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "feed_test_keys.h"
#include "update/feed.h"

namespace {

korvel::PublicKey public_key(korvel::test_keys::TestKey key) { return korvel::test_keys::test_key_pair(key).public_key; }

const korvel::TrustAnchors& anchors() {
  using korvel::test_keys::TestKey;
  static const korvel::TrustAnchors a = [] {
    korvel::TrustAnchors t;
    t.signing_keys = {public_key(TestKey::R1), public_key(TestKey::R2)};
    t.endorsing_keys = {public_key(TestKey::R2)};
    // The id of F and a made-up one, so the stored-revocation rules are reached too.
    t.revoked_ids = {korvel::key_id(public_key(TestKey::F)), "0123456789abcdef"};
    return t;
  }();
  return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto result = korvel::verify_feed(std::string_view(reinterpret_cast<const char*>(data), size), anchors());
  if (!result) {
    if (static_cast<int>(result.error()) > 4) std::abort();
    return 0;
  }
  for (const std::string& id : result->new_revoked_ids) {
    const auto& stored = anchors().revoked_ids;
    if (!korvel::is_key_id(id) || std::find(stored.begin(), stored.end(), id) != stored.end()) std::abort();
  }
  if (!std::is_sorted(result->new_revoked_ids.begin(), result->new_revoked_ids.end())) std::abort();
  return 0;
}
