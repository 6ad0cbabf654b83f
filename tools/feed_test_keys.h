// Test-only Ed25519 key pairs for update feeds, derived from fixed seeds, and the signing the
// tests, the fuzz targets and the vector generator do with them. Never part of the program:
// a release configuration refuses root keys equal to any of these public keys.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <sodium.h>

namespace korvel::test_keys {

enum class TestKey {
  R1,  // stands in for the first root key
  R2,  // stands in for the second root key, which endorses and revokes
  E,   // a signing key endorsed by R2
  E2,  // a signing key whose endorsement is signed by R1, so never trusted
  F,   // a key nobody endorses
};
inline constexpr TestKey kAllTestKeys[] = {TestKey::R1, TestKey::R2, TestKey::E, TestKey::E2, TestKey::F};

struct KeyPair {
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> public_key{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret_key{};
};

// Every seed byte is the same small tag, so the keys can be made again anywhere.
inline KeyPair test_key_pair(TestKey key) {
  static const bool ready = sodium_init() >= 0;
  (void)ready;
  std::array<std::uint8_t, crypto_sign_SEEDBYTES> seed{};
  seed.fill(static_cast<std::uint8_t>(0x11 * (static_cast<int>(key) + 1)));
  KeyPair pair;
  crypto_sign_seed_keypair(pair.public_key.data(), pair.secret_key.data(), seed.data());
  return pair;
}

inline std::vector<std::uint8_t> sign(TestKey key, std::span<const std::uint8_t> message) {
  const KeyPair pair = test_key_pair(key);
  std::vector<std::uint8_t> signature(crypto_sign_BYTES);
  crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), pair.secret_key.data());
  return signature;
}

inline std::vector<std::uint8_t> sign(TestKey key, std::string_view message) {
  return sign(key, std::span(reinterpret_cast<const std::uint8_t*>(message.data()), message.size()));
}

inline std::string base64(std::span<const std::uint8_t> bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating 0
  return out;
}

inline std::string base64(std::string_view bytes) {
  return base64(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

inline std::string hex(std::span<const std::uint8_t> bytes) {
  std::string out(2 * bytes.size() + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes.data(), bytes.size());
  out.resize(out.size() - 1);
  return out;
}

// An envelope whose payload is signed by each of the given keys, in order.
inline std::string signed_feed(std::string_view payload, std::initializer_list<TestKey> signers) {
  const std::string message = "korvel-update-v1\n" + std::string(payload);
  std::string sigs;
  for (TestKey key : signers) sigs += (sigs.empty() ? "\"" : ",\"") + base64(sign(key, message)) + "\"";
  return "{\"payload\":\"" + base64(payload) + "\",\"sigs\":[" + sigs + "]}";
}

// A "keys" element endorsing `key` with a signature by `by`.
inline std::string endorsement(TestKey key, TestKey by) {
  const KeyPair pair = test_key_pair(key);
  std::string text = "korvel-update-key-v1\n";
  text.append(reinterpret_cast<const char*>(pair.public_key.data()), pair.public_key.size());
  return "{\"key\":\"" + base64(pair.public_key) + "\",\"by\":\"" + base64(sign(by, text)) + "\"}";
}

}  // namespace korvel::test_keys
