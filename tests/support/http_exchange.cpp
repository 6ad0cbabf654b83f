/*
 * Collects the bytes of a connection until one HTTP request is complete, then turns a scripted
 * answer into response text. The reader first waits for the blank line that ends the headers,
 * fixes the body size from them, then waits for that many bytes. Once Done or Bad it stays so, and
 * a new connection needs a new reader.
 */
#include "support/http_exchange.h"

#include <charconv>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace korvel::test {
namespace {

constexpr std::size_t MAX_HEADER_BYTES = 65536;
constexpr std::size_t MAX_BODY_BYTES = 64 * 1024 * 1024;

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folds ASCII letters only, so the result doesn't depend on the locale.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (iequals(n, name)) return v;
  }
  return std::nullopt;
}

HttpRequestReader::State HttpRequestReader::feed(std::string_view bytes) {
  if (state_ != State::NeedMore) return state_;
  buffer_.append(bytes);
  if (!body_size_) {
    // The whole buffer is searched each time, since the blank line may arrive split between two
    // calls.
    const std::size_t end = buffer_.find("\r\n\r\n");
    if (end == std::string::npos) {
      if (buffer_.size() > MAX_HEADER_BYTES) state_ = State::Bad;
      return state_;
    }
    std::string_view head(buffer_.data(), end);
    const std::size_t first_end = head.find("\r\n");
    const std::string_view first = head.substr(0, first_end);
    const std::size_t s1 = first.find(' ');
    const std::size_t s2 = first.find(' ', s1 + 1);
    // Both spaces must be there. For "POST /a HTTP/1.1" they are at 4 and 7, so the path is the 2
    // characters from 5.
    if (s1 == std::string_view::npos || s2 == std::string_view::npos) return state_ = State::Bad;
    request_.method = std::string(first.substr(0, s1));
    request_.path = std::string(first.substr(s1 + 1, s2 - s1 - 1));
    std::string_view rest = first_end == std::string_view::npos ? std::string_view() : head.substr(first_end + 2);
    while (!rest.empty()) {
      const std::size_t e = rest.find("\r\n");
      const std::string_view line = rest.substr(0, e);
      const std::size_t colon = line.find(':');
      if (colon == std::string_view::npos) return state_ = State::Bad;
      request_.headers.emplace_back(std::string(line.substr(0, colon)), std::string(trim(line.substr(colon + 1))));
      rest = e == std::string_view::npos ? std::string_view() : rest.substr(e + 2);
    }
    // Without a Content-Length the body is taken as empty and the request is complete right after
    // its headers.
    std::size_t size = 0;
    if (const std::optional<std::string> length = request_.header("Content-Length")) {
      const auto [p, ec] = std::from_chars(length->data(), length->data() + length->size(), size);
      // The number must fill the whole value: "12x", "-1" and an empty value are Bad.
      if (ec != std::errc() || p != length->data() + length->size() || size > MAX_BODY_BYTES) return state_ = State::Bad;
    }
    body_size_ = size;
    // Drops the headers and their blank line (4 bytes), so from here on the buffer holds body
    // bytes only.
    buffer_.erase(0, end + 4);
  }
  // Bytes past the stated length stay out of the recorded body.
  if (buffer_.size() >= *body_size_) {
    request_.body = buffer_.substr(0, *body_size_);
    state_ = State::Done;
  }
  return state_;
}

std::string envelope_event_id(std::string_view body) {
  // Parsing without exceptions gives a discarded value for broken JSON, which the object test
  // below turns into an empty id. A body without a newline is parsed whole.
  const nlohmann::json header = nlohmann::json::parse(body.substr(0, body.find('\n')), nullptr, false);
  if (!header.is_object() || !header.contains("event_id") || !header["event_id"].is_string()) return {};
  return header["event_id"].get<std::string>();
}

std::string answer_bytes(const ScriptedAnswer& answer, const RecordedRequest& request) {
  auto response = [](std::string_view status, std::string_view extra, std::string_view body) {
    // Each extra header must bring its own line end, because the next header follows directly.
    return fmt::format("HTTP/1.1 {}\r\nContent-Type: application/json\r\nContent-Length: {}\r\n{}Connection: close\r\n\r\n{}",
                       status, body.size(), extra, body);
  };
  switch (answer.kind) {
    case IngestAnswer::Ok:
      return response("200 OK", "", nlohmann::json{{"id", envelope_event_id(request.body)}}.dump());
    case IngestAnswer::OkWithoutBody:
      return response("200 OK", "", "");
    case IngestAnswer::TooManyRequests:
      return response("429 Too Many Requests", fmt::format("Retry-After: {}\r\n", answer.retry_after_s), "");
    case IngestAnswer::ServerError:
      return response("500 Internal Server Error", "", R"({"detail":"internal error"})");
    case IngestAnswer::Silent:
      return {};
  }
  return {};
}

}  // namespace korvel::test
