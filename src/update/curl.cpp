/*
 * Builds the arguments for one curl run, user agent included, and starts nothing itself.
 */
#include "update/curl.h"

#include <fmt/format.h>

#include "core/text.h"
#include "core/version.h"
#include "update/feed_contents.h"

namespace korvel {

std::string update_user_agent() { return fmt::format("Korvel/{} ({})", PROGRAM_VERSION, kFeedPlatform); }

std::vector<std::string> curl_args(std::string_view url, std::uint64_t size_limit, std::uint32_t time_limit_s,
                                   const std::optional<std::filesystem::path>& output_file) {
  // -f makes an HTTP error status fail the run instead of delivering the error page; --proto-redir
  // keeps the redirects that -L follows on https.
  std::vector<std::string> args = {
      "-q",  "-sS", "-f", "-L", "-m", std::to_string(time_limit_s), "--max-filesize", std::to_string(size_limit),
      "--proto", "=https", "--proto-redir", "=https", "-A", update_user_agent(),
  };
  // Without -o, curl writes the body to standard output.
  if (output_file) {
    args.emplace_back("-o");
    args.emplace_back(path_text(*output_file));
  }
  args.emplace_back(url);
  return args;
}

}  // namespace korvel
