/*
 * Sends one POST through a libcurl easy handle made for that call and blocks until it ends.
 * http_post builds the header list and URL, sets the options and runs the transfer; meanwhile
 * on_header and on_body fill the Received on its stack, and the status is added after success. The
 * header list, the request body and that Received must stay alive until curl_easy_perform returns.
 * Calls share nothing here but the one-time library setup.
 */
#include "reports/http_post.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include <fmt/format.h>

namespace korvel {
namespace {

constexpr std::size_t MAX_ANSWER_BODY = 65536;

struct Received {
  HttpAnswer answer;
};

// The name must be given in lower case, as only the line is folded. The size test keeps the look
// at the colon in range.
bool header_is(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = line[i] >= 'A' && line[i] <= 'Z' ? static_cast<char>(line[i] + 32) : line[i];
    if (c != name[i]) return false;
  }
  return true;
}

std::string header_value(std::string_view line, std::size_t name_size) {
  std::string_view v = line.substr(name_size + 1);
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == '\r' || v.back() == '\n' || v.back() == ' ')) v.remove_suffix(1);
  return std::string(v);
}

// libcurl hands over one header line, not null-terminated, and aborts the transfer unless the full
// byte count is returned.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* r = static_cast<Received*>(user);
  const std::string_view line(data, size * count);
  // A new status line (after a 100 Continue) starts the headers again.
  if (line.starts_with("HTTP/")) {
    r->answer.retry_after.reset();
    r->answer.rate_limits.reset();
  } else if (header_is(line, "retry-after")) {
    // 11 is the length of "retry-after", as 20 is that of "x-sentry-rate-limits"; each must change
    // with its name.
    r->answer.retry_after = header_value(line, 11);
  } else if (header_is(line, "x-sentry-rate-limits")) {
    r->answer.rate_limits = header_value(line, 20);
  }
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* r = static_cast<Received*>(user);
  const std::size_t n = size * count;
  // Bytes over the cap are dropped but still reported as taken, since a smaller count would fail
  // the transfer. With 65000 bytes held, a chunk of 1000 adds 536 and returns 1000.
  const std::size_t room = MAX_ANSWER_BODY - std::min(MAX_ANSWER_BODY, r->answer.body.size());
  r->answer.body.append(data, std::min(n, room));
  return n;
}

}  // namespace

HttpAnswer http_post(const HttpPost& request, std::chrono::milliseconds limit) {
  static std::once_flag global;
  std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  Received received;
  const std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    received.answer.error = "curl_easy_init failed";
    return received.answer;
  }
  curl_slist* raw_headers = nullptr;
  for (const auto& [name, value] : request.headers) {
    raw_headers = curl_slist_append(raw_headers, fmt::format("{}: {}", name, value).c_str());
  }
  // No "Expect: 100-continue" round trip.
  raw_headers = curl_slist_append(raw_headers, "Expect:");
  const std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(raw_headers, curl_slist_free_all);

  const std::string url = fmt::format("{}://{}:{}{}", request.https ? "https" : "http", request.host, request.port, request.path);
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // A proxy from the environment never stands between the program and its own computer.
  curl_easy_setopt(c, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  // Keeps libcurl from using signals for its time-outs, which a program with several threads
  // needs.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limit.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count()));
  curl_easy_setopt(c, CURLOPT_USERAGENT, request.user_agent.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  // libcurl keeps this pointer without copying the body; the explicit size lets the body hold zero
  // bytes.
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &received);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &received);

  const CURLcode result = curl_easy_perform(c);
  // A status such as 429 or 500 is still CURLE_OK and is read further down. Here the transfer
  // itself failed, perhaps midway, so status 0 marks it as unanswered.
  if (result != CURLE_OK) {
    received.answer.status = 0;
    received.answer.error = curl_easy_strerror(result);
    return received.answer;
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  received.answer.status = static_cast<int>(status);
  return received.answer;
}

}  // namespace korvel
