// Signed feeds that offer one release, for the tests of the update check.
#pragma once

#include <string>

#include <fmt/format.h>

#include "core/version.h"
#include "feed_test_keys.h"
#include "update/feed.h"

namespace korvel::test {

// The running version as the update texts show it.
inline const std::string RUNNING = std::string(PROGRAM_VERSION);
// The first line of every check.
inline const std::string CHECK_LINE = fmt::format("update: check ({}, windows-x64)", PROGRAM_VERSION);

// The bytes of the program file the feeds offer as version 1.3.0.
inline const std::string NEW_EXE = "MZ the new version 1.3.0";

inline std::string release_payload(const std::string& version, const std::string& platforms) {
  return R"({"schema":1,"release":{"version":")" + version + R"(","notes":{"en":"Better snow"},"platforms":)" + platforms + "}}";
}

// A platforms object with one entry for the bytes at the address.
inline std::string platform_entry(const std::string& bytes, const std::string& url,
                                  const std::string& platform = "windows-x64") {
  return "{\"" + platform + R"(":{"url":")" + url + R"(","sha256":")" + sha256_hex(bytes) + R"(","size":)" +
         std::to_string(bytes.size()) + "}}";
}

// A feed signed by the first root key that offers 1.3.0 with the bytes at the address.
inline std::string feed_offering(const std::string& bytes, const std::string& url) {
  return test_keys::signed_feed(release_payload("1.3.0", platform_entry(bytes, url)), {test_keys::TestKey::R1});
}

}  // namespace korvel::test
