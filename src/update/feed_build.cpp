#include "update/feed_build.h"

#include <cstddef>

// The build passes the settings in; nothing else may define them.
#if !defined(KORVEL_ROOT_KEY_1) || !defined(KORVEL_ROOT_KEY_2) || !defined(KORVEL_FEED_URL)
#error "the build sets KORVEL_ROOT_KEY_1, KORVEL_ROOT_KEY_2 and KORVEL_FEED_URL (cmake/update_keys.cmake)"
#endif

namespace korvel {
namespace {

constexpr std::uint8_t hex_digit(char c) {
  return static_cast<std::uint8_t>(c <= '9' ? c - '0' : c - 'a' + 10);
}

// The configuration has checked the form: 64 lower-case hexadecimal digits.
constexpr PublicKey key_from_hex(std::string_view hex) {
  PublicKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) {
    key[i] = static_cast<std::uint8_t>(hex_digit(hex[2 * i]) << 4 | hex_digit(hex[2 * i + 1]));
  }
  return key;
}

static_assert(std::string_view(KORVEL_ROOT_KEY_1).size() == 64 && std::string_view(KORVEL_ROOT_KEY_2).size() == 64);

}  // namespace

std::string_view update_feed_url() { return KORVEL_FEED_URL; }

std::array<PublicKey, 2> built_in_root_keys() {
  static constexpr std::array<PublicKey, 2> kKeys = {key_from_hex(KORVEL_ROOT_KEY_1), key_from_hex(KORVEL_ROOT_KEY_2)};
  return kKeys;
}

}  // namespace korvel
