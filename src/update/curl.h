// The command lines of the system's curl.exe: the only way the self-update reaches the network.
// The feed and the download share one argument list that differs only in its limits and the
// output file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// The product word, the version and the platform: "Korvel/{version} (windows-x64)".
std::string update_user_agent();

// -q first (curl honours it only there), then the fixed flags, the limits, the user agent, an
// optional -o with the file, and the URL last.
std::vector<std::string> curl_args(std::string_view url, std::uint64_t size_limit, std::uint32_t time_limit_s,
                                   const std::optional<std::filesystem::path>& output_file);

}  // namespace korvel
