// The HTTP/1.1 side of the loopback servers the tests start: reading one request from the
// bytes of a connection and writing the scripted answer. It knows nothing of sockets, so a TLS
// layer can feed it decrypted bytes just as the plain server feeds it what it receives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::test {

struct RecordedRequest {
  std::string method;
  std::string path;  // the request target as sent
  std::vector<std::pair<std::string, std::string>> headers;  // in order, as sent
  std::string body;

  // The first header of that name, compared without regard to case.
  std::optional<std::string> header(std::string_view name) const;
};

// Reads one request: the header lines, then a body of Content-Length bytes.
class HttpRequestReader {
 public:
  enum class State : std::uint8_t { NeedMore, Done, Bad };

  State feed(std::string_view bytes);
  const RecordedRequest& request() const { return request_; }

 private:
  std::string buffer_;
  std::optional<std::size_t> body_size_;
  RecordedRequest request_;
  State state_ = State::NeedMore;
};

enum class IngestAnswer : std::uint8_t {
  Ok,               // 200 with {"id":"<event id>"}
  OkWithoutBody,    // 200 with an empty body
  TooManyRequests,  // 429 with Retry-After
  ServerError,      // 500
  Silent,           // no answer at all; the connection stays open
};

struct ScriptedAnswer {
  IngestAnswer kind = IngestAnswer::Ok;
  int retry_after_s = 60;
};

// The event id from an envelope's first line, empty when it has none.
std::string envelope_event_id(std::string_view body);

// The bytes of the answer to the request; empty for Silent.
std::string answer_bytes(const ScriptedAnswer& answer, const RecordedRequest& request);

}  // namespace korvel::test
