// One HTTP POST for the crash-report client: WinHTTP on Windows (http_post_win.cpp), libcurl
// natively (http_post_posix.cpp). Certificates are always checked; redirects are not followed.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvel {

struct HttpPost {
  bool https = true;
  std::string host;  // a name, an IPv4 address or a bracketed IPv6 address
  std::uint16_t port = 443;
  std::string path;  // starting with "/"
  std::vector<std::pair<std::string, std::string>> headers;  // name, value
  std::string body;
  std::string user_agent;
};

struct HttpAnswer {
  int status = 0;                           // the HTTP status; 0 when no answer came
  std::optional<std::string> retry_after;   // the Retry-After header
  std::optional<std::string> rate_limits;   // the X-Sentry-Rate-Limits header
  std::string body;                         // the start of the answer's body
  std::string error;                        // why no answer came
};

// Sends the request and waits for the answer, at most about the time limit.
HttpAnswer http_post(const HttpPost& request, std::chrono::milliseconds limit);

}  // namespace korvel
