/*
 * Sends one POST through synchronous WinHTTP calls, going from session to connection to request,
 * and blocks until the answer is read. A step that fails before the status is known returns at
 * once through failed, with status 0 and the step's name and error code. After that point a
 * missing header or a broken body read still gives an answer with its status. The three handles
 * are locals declared parent first, so they are destroyed child first.
 */
#include "reports/http_post.h"

#include <windows.h>
#include <winhttp.h>

#include <fmt/format.h>

#include "core/handles_win.h"
#include "core/text_win.h"

namespace korvel {
namespace {

constexpr std::size_t MAX_ANSWER_BODY = 65536;
// WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY (Windows 8.1 and later), which mingw's header lacks.
constexpr DWORD ACCESS_AUTOMATIC_PROXY = 4;

// Must be called right after the failing step, before another system call overwrites the thread's
// last error.
HttpAnswer failed(std::string_view step) {
  HttpAnswer a;
  a.error = fmt::format("{} failed: {}", step, GetLastError());
  return a;
}

std::optional<std::string> query_header(HINTERNET request, DWORD info, const wchar_t* name) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, info, name, WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
  // The first call has no buffer, so a header that exists fails with this error and sets size to
  // the bytes needed; any other error means there is no value to read.
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
  std::u16string value(size / sizeof(char16_t) + 1, u'\0');
  if (!WinHttpQueryHeaders(request, info, name, value.data(), &size, WINHTTP_NO_HEADER_INDEX)) return std::nullopt;
  // On success size is the byte count without the terminator: "60" gives 4 bytes, so 2 units stay.
  value.resize(size / sizeof(char16_t));
  return narrow(value);
}

}  // namespace

HttpAnswer http_post(const HttpPost& request, std::chrono::milliseconds limit) {
  const std::u16string agent = wide(request.user_agent);
  UniqueInternet session(WinHttpOpen(wchars(agent), ACCESS_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) {
    // Windows versions before 8.1 don't know the automatic proxy type and refuse the first open,
    // so the older default type is tried.
    session.reset(WinHttpOpen(wchars(agent), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  }
  if (!session) return failed("WinHttpOpen");
  const int ms = static_cast<int>(limit.count());
  WinHttpSetTimeouts(session.get(), ms, ms, ms, ms);

  // WinHTTP takes an IPv6 address without its brackets.
  std::string host = request.host;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::u16string whost = wide(host);
  // This makes no network contact yet; an unreachable host shows up when the request is sent.
  UniqueInternet connection(WinHttpConnect(session.get(), wchars(whost), request.port, 0));
  if (!connection) return failed("WinHttpConnect");

  const std::u16string path = wide(request.path);
  // Certificate checks stay as the system has them: no SECURITY_FLAG_IGNORE_* is ever set.
  UniqueInternet req(WinHttpOpenRequest(connection.get(), L"POST", wchars(path), nullptr, WINHTTP_NO_REFERER,
                                  WINHTTP_DEFAULT_ACCEPT_TYPES, request.https ? WINHTTP_FLAG_SECURE : 0));
  if (!req) return failed("WinHttpOpenRequest");
  // With redirects off, a 3xx status comes back as the answer itself.
  DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  WinHttpSetOption(req.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof(never));

  std::string header_text;
  for (const auto& [name, value] : request.headers) header_text += fmt::format("{}: {}\r\n", name, value);
  std::u16string headers = wide(header_text);
  // The length passed on counts UTF-16 units, and the extra zero unit would otherwise be sent as
  // part of the headers.
  headers.pop_back();  // the terminating unit wide() adds
  // The two body lengths are equal because the whole body goes out with this call; the second one
  // sets Content-Length.
  if (!WinHttpSendRequest(req.get(), wchars(headers), static_cast<DWORD>(headers.size()),
                          const_cast<char*>(request.body.data()), static_cast<DWORD>(request.body.size()),
                          static_cast<DWORD>(request.body.size()), 0)) {
    return failed("WinHttpSendRequest");
  }
  if (!WinHttpReceiveResponse(req.get(), nullptr)) return failed("WinHttpReceiveResponse");

  HttpAnswer answer;
  DWORD status = 0;
  DWORD size = sizeof(status);
  // The number flag makes WinHTTP write a DWORD instead of text, so size must hold that type's
  // size beforehand.
  if (!WinHttpQueryHeaders(req.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                           &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    return failed("WinHttpQueryHeaders");
  }
  answer.status = static_cast<int>(status);
  answer.retry_after = query_header(req.get(), WINHTTP_QUERY_RETRY_AFTER, WINHTTP_HEADER_NAME_BY_INDEX);
  answer.rate_limits = query_header(req.get(), WINHTTP_QUERY_CUSTOM, L"X-Sentry-Rate-Limits");
  while (answer.body.size() < MAX_ANSWER_BODY) {
    char buffer[4096];
    DWORD read = 0;
    if (!WinHttpReadData(req.get(), buffer, sizeof(buffer), &read) || read == 0) break;
    // A read can be shorter than the buffer, so the last one may cross the cap: with 65000 bytes
    // held, a read of 4096 adds 536.
    answer.body.append(buffer, std::min<std::size_t>(read, MAX_ANSWER_BODY - answer.body.size()));
  }
  return answer;
}

}  // namespace korvel
