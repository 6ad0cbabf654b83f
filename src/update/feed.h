// Verification of the signed update feed: an envelope around a payload whose contents count
// only when an Ed25519 signature by a trusted key covers it. Trust starts from two built-in root
// keys; the payload may add signing keys endorsed by the root key and a revocation list signed
// by it. Pure functions: nothing here reads a file or a setting, writes or logs.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "update/feed_contents.h"
#include "update/feed_error.h"

namespace korvel {

using PublicKey = std::array<std::uint8_t, 32>;  // raw Ed25519 public key

struct TrustAnchors {
  std::vector<PublicKey> signing_keys;    // may sign the payload directly: both root keys
  std::vector<PublicKey> endorsing_keys;  // may endorse keys and revoke: the second root key
  std::vector<std::string> revoked_ids;   // the stored revocations (revoked_keys), as stored
};

struct VerifiedFeed {
  std::optional<Release> release;
  std::vector<NewsItem> news;                // in feed order
  std::vector<std::string> new_revoked_ids;  // verified revocations not yet stored, ascending
};

// The most revocations the revoked_keys setting holds when this program writes it.
inline constexpr std::size_t kMaxStoredRevocations = 64;

// The word a refusal is logged and reported with, as the enum's comments give it.
std::string_view feed_error_text(FeedError error);

FeedResult<VerifiedFeed> verify_feed(std::string_view feed, const TrustAnchors& anchors);

// RFC 8032 Ed25519 as libsodium checks it: S must be below the group order and neither the key
// nor R may be of small order. A signature of any length but 64 bytes does not verify.
bool ed25519_verify(std::span<const std::uint8_t> signature, std::span<const std::uint8_t> message,
                    const PublicKey& key);

// The first 16 lower-case hexadecimal digits of the key's SHA-256 digest.
std::string key_id(const PublicKey& key);
// Exactly 16 characters of 0-9 and a-f.
bool is_key_id(std::string_view text);
// The SHA-256 digest as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::span<const std::uint8_t> bytes);
std::string sha256_hex(std::string_view bytes);
// The new revoked_keys text: the valid stored ids (never dropped), the valid new ones while
// fewer than kMaxStoredRevocations are held, sorted and joined with ",".
std::string merge_revoked_ids(std::string_view stored, const std::vector<std::string>& new_ids);

}  // namespace korvel
