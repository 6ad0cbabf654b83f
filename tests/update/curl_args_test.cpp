/*
 * Pins the whole curl argument list, order included, for a feed read without -o and a download
 * written to a .part file.
 */
#include <gtest/gtest.h>

#include "update/curl.h"
#include "update/update_paths.h"

namespace korvel {
namespace {

using Args = std::vector<std::string>;

TEST(CurlArgs, FeedAndDownloadListsInTheirFixedOrder) {
  EXPECT_EQ(curl_args("https://example.org/updates/v1.json", 65536, 15, std::nullopt),
            (Args{"-q", "-sS", "-f", "-L", "-m", "15", "--max-filesize", "65536", "--proto", "=https", "--proto-redir",
                  "=https", "-A", update_user_agent(), "https://example.org/updates/v1.json"}));
  const auto part = text_path("C:\\users\\A B\\Korvel\\update\\1.3.0.part");
  // The largest 64-bit size must come out in full and unsigned, and the path's blank stays inside
  // one argument with no quotes added.
  EXPECT_EQ(curl_args("https://example.org/k.exe", 18446744073709551615ull, 600, part),
            (Args{"-q", "-sS", "-f", "-L", "-m", "600", "--max-filesize", "18446744073709551615", "--proto", "=https",
                  "--proto-redir", "=https", "-A", update_user_agent(), "-o",
                  "C:\\users\\A B\\Korvel\\update\\1.3.0.part", "https://example.org/k.exe"}));
}

}  // namespace
}  // namespace korvel
