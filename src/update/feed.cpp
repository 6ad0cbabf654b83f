#include "update/feed.h"

#include <algorithm>

#include <sodium.h>

#include "core/text.h"
#include "update/comma_list.h"
#include "update/feed_json.h"

namespace korvel {
namespace {

using feed_json::Json;
using feed_json::member;
using Bytes = std::vector<std::uint8_t>;

constexpr std::string_view kPayloadPrefix = "korvel-update-v1\n";
constexpr std::string_view kKeyPrefix = "korvel-update-key-v1\n";
constexpr std::string_view kRevokePrefix = "korvel-update-revoke-v1\n";
constexpr std::size_t kSignatureBytes = 64;
constexpr std::size_t kRevocationsRead = 64;
const Json kEmptyDocument = Json::object();

static_assert(crypto_sign_BYTES == kSignatureBytes && crypto_sign_PUBLICKEYBYTES == sizeof(PublicKey));

bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

Bytes with_prefix(std::string_view prefix, std::span<const std::uint8_t> bytes) {
  Bytes text(prefix.begin(), prefix.end());
  text.insert(text.end(), bytes.begin(), bytes.end());
  return text;
}

std::optional<Bytes> decoded_string_member(const Json& object, const char* name) {
  const std::string* text = feed_json::string_member(object, name);
  if (!text) return std::nullopt;
  return base64_decode(*text);
}

bool contains(const std::vector<PublicKey>& keys, const PublicKey& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool contains(const std::vector<std::string>& ids, std::string_view id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::string joined_with_commas(const std::vector<std::string>& ids) {
  std::string text;
  for (const std::string& id : ids) text += (text.empty() ? "" : ",") + id;
  return text;
}

bool endorsed(const std::vector<PublicKey>& endorsing_keys, const Bytes& text, const Bytes& signature) {
  return std::any_of(endorsing_keys.begin(), endorsing_keys.end(),
                     [&](const PublicKey& key) { return ed25519_verify(signature, text, key); });
}

// The root keys, then each endorsed key in feed order, each once.
std::vector<PublicKey> trusted_keys(const Json& payload, const TrustAnchors& anchors) {
  std::vector<PublicKey> trusted = anchors.signing_keys;
  const Json* keys = member(payload, "keys");
  if (!keys || !keys->is_array()) return trusted;
  for (const Json& entry : *keys) {
    const auto key = decoded_string_member(entry, "key");
    const auto by = decoded_string_member(entry, "by");
    if (!key || key->size() != sizeof(PublicKey) || !by) continue;
    PublicKey raw;
    std::copy(key->begin(), key->end(), raw.begin());
    if (endorsed(anchors.endorsing_keys, with_prefix(kKeyPrefix, *key), *by) && !contains(trusted, raw)) {
      trusted.push_back(raw);
    }
  }
  return trusted;
}

// The ids of a revocation list whose signature verifies, sorted and each once; anything wrong
// with the list voids it without refusing the feed.
std::vector<std::string> verified_revocations(const Json& payload, const std::vector<PublicKey>& endorsing_keys) {
  const Json* revoked = member(payload, "revoked");
  const Json* ids = revoked ? member(*revoked, "ids") : nullptr;
  if (!ids || !ids->is_array()) return {};
  std::vector<std::string> list;
  const std::size_t read = std::min(ids->size(), kRevocationsRead);
  for (std::size_t i = 0; i < read; ++i) {
    const Json& id = (*ids)[i];
    if (!id.is_string()) continue;
    if (!is_key_id(id.get_ref<const std::string&>())) return {};
    list.push_back(id.get<std::string>());
  }
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  const std::string joined = joined_with_commas(list);
  const auto by = decoded_string_member(*revoked, "by");
  const std::span text(reinterpret_cast<const std::uint8_t*>(joined.data()), joined.size());
  if (!by || !endorsed(endorsing_keys, with_prefix(kRevokePrefix, text), *by)) return {};
  return list;
}

}  // namespace

std::string_view feed_error_text(FeedError error) {
  switch (error) {
    case FeedError::Malformed: return "malformed";
    case FeedError::Signature: return "signature";
    case FeedError::Schema: return "schema";
    case FeedError::RevokedKey: return "revoked key";
    case FeedError::RevokesRootKey: return "revokes the root key";
  }
  return "malformed";
}

FeedResult<VerifiedFeed> verify_feed(std::string_view feed, const TrustAnchors& anchors) {
  // 1. The envelope.
  const Json envelope = feed_json::parse(feed);
  if (envelope.is_discarded() || !envelope.is_object() || envelope.empty()) return FeedError::Malformed;
  const auto payload = decoded_string_member(envelope, "payload");
  const Json* sigs = member(envelope, "sigs");
  if (!payload || !sigs || !sigs->is_array()) return FeedError::Malformed;
  std::vector<Bytes> signatures;
  for (const Json& sig : *sigs) {
    if (!sig.is_string()) continue;
    if (auto bytes = base64_decode(sig.get_ref<const std::string&>())) signatures.push_back(std::move(*bytes));
  }

  // 2. The keys and revocations are read before the signature is checked; a payload that is not
  //    JSON has none.
  const std::string_view payload_text(reinterpret_cast<const char*>(payload->data()), payload->size());
  const Json parsed = feed_json::parse(payload_text);
  const Json& doc = parsed.is_discarded() ? kEmptyDocument : parsed;

  // 3-7. Whether a trusted key signed, and whether one that signed is not revoked. The result
  // is that of collecting every signer first, but the keys that count are tried first and the
  // search stops at the first of them that signed, since each try is a signature check.
  const std::vector<std::string> revocations = verified_revocations(doc, anchors.endorsing_keys);
  const auto revoked = [&](const PublicKey& key) {
    if (contains(anchors.endorsing_keys, key)) return false;  // never revoked by this test
    const std::string id = key_id(key);
    return contains(anchors.revoked_ids, id) || contains(revocations, id);
  };
  const Bytes message = with_prefix(kPayloadPrefix, *payload);
  const auto signed_by = [&](const PublicKey& key) {
    return std::any_of(signatures.begin(), signatures.end(),
                       [&](const Bytes& sig) { return ed25519_verify(sig, message, key); });
  };
  const auto valid = [&](const PublicKey& key) { return !revoked(key) && signed_by(key); };
  // The endorsements cost a check each, so they are only looked at when no root key will do.
  std::vector<PublicKey> trusted = anchors.signing_keys;
  bool valid_signer = std::any_of(trusted.begin(), trusted.end(), valid);
  if (!valid_signer) {
    trusted = trusted_keys(doc, anchors);
    valid_signer = std::any_of(trusted.begin() + static_cast<std::ptrdiff_t>(anchors.signing_keys.size()),
                               trusted.end(), valid);
  }
  const bool revoked_signer = !valid_signer && std::any_of(trusted.begin(), trusted.end(), [&](const PublicKey& key) {
    return revoked(key) && signed_by(key);
  });
  if (!valid_signer && !revoked_signer) return FeedError::Signature;
  // A valid revocation of an endorsing key refuses the whole feed, before the signers count.
  for (const PublicKey& key : anchors.endorsing_keys) {
    if (contains(revocations, key_id(key))) return FeedError::RevokesRootKey;
  }
  if (!valid_signer) return FeedError::RevokedKey;

  // 8.
  VerifiedFeed verified;
  for (const std::string& id : revocations) {
    if (!contains(anchors.revoked_ids, id)) verified.new_revoked_ids.push_back(id);
  }

  // 9. The contents, from the same parse of the verified bytes.
  auto contents = parsed.is_discarded() ? FeedResult<FeedContents>(FeedError::Malformed) : feed_json::read_payload_json(parsed);
  if (!contents) return contents.error();
  verified.release = std::move(contents->release);
  verified.news = std::move(contents->news);
  return verified;
}

// Anything but exactly 64 bytes never verifies: the library reads 64 bytes from the pointer.
bool ed25519_verify(std::span<const std::uint8_t> signature, std::span<const std::uint8_t> message,
                    const PublicKey& key) {
  if (signature.size() != kSignatureBytes || !sodium_ready()) return false;
  return crypto_sign_verify_detached(signature.data(), message.data(), message.size(), key.data()) == 0;
}

std::string key_id(const PublicKey& key) { return sha256_hex(std::span<const std::uint8_t>(key)).substr(0, 16); }

bool is_key_id(std::string_view text) {
  return text.size() == 16 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), bytes.data(), bytes.size());
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * digest.size());
  for (const unsigned char b : digest) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

std::string sha256_hex(std::string_view bytes) {
  return sha256_hex(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string merge_revoked_ids(std::string_view stored, const std::vector<std::string>& new_ids) {
  std::vector<std::string> list;
  for (std::string& id : split_comma_list(stored)) {
    if (is_key_id(id)) list.push_back(std::move(id));
  }
  for (const std::string& id : new_ids) {
    if (!is_key_id(id) || contains(list, id) || list.size() >= kMaxStoredRevocations) continue;
    list.push_back(id);
  }
  std::sort(list.begin(), list.end());
  return joined_with_commas(list);
}

}  // namespace korvel
