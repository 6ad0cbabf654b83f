// The crash-report client: events are scrubbed and serialised on the capturing thread, queued
// (at most QUEUE_LIMIT waiting; capture never blocks) and sent in order by one background
// thread. A 429 answer stops sending for its Retry-After time; other failures drop the event.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "reports/dsn.h"
#include "reports/http_post.h"

namespace korvel {

using ReportClock = std::chrono::steady_clock;

// How the sender reaches the service: the system's sends over HTTP (http_post), a test's
// answers itself.
class ReportTransport {
 public:
  // Sends one request and waits for its answer.
  virtual HttpAnswer post(const HttpPost& request) = 0;

 protected:
  ~ReportTransport() = default;
};

// http_post with the client's time limit for one request; it lives as long as the process.
ReportTransport& system_report_transport();

struct ClientOptions {
  Dsn dsn;
  // Run on every event before it is queued; it changes the event in place.
  void (*before_send)(nlohmann::json& event) = nullptr;
  std::size_t queue_limit = 30;
  // The pause before the one retry after a request that got no answer.
  std::chrono::milliseconds retry_pause{500};
};

enum class CaptureResult : std::uint8_t {
  Queued,
  QueueFull,  // dropped: QUEUE_LIMIT events wait already
  TooLarge,   // dropped: larger than the service takes
  Closed,     // dropped: the client is closed
};

// How a 429 answer's Retry-After or X-Sentry-Rate-Limits header is read: seconds to wait, 60
// when neither gives a number.
std::chrono::seconds retry_after_seconds(const HttpAnswer& answer);

struct ClientState;

class ReportClient {
 public:
  // The transport must outlive the sender, which a close may leave inside a request.
  explicit ReportClient(ClientOptions options, ReportTransport& transport = system_report_transport());
  ~ReportClient();  // close with the default time-out
  ReportClient(const ReportClient&) = delete;
  ReportClient& operator=(const ReportClient&) = delete;

  CaptureResult capture(nlohmann::json event);

  // Waits until every event captured before the call was answered, at most the time-out;
  // true only when each of them got a 2xx answer.
  bool flush(std::chrono::milliseconds timeout);

  // Flushes, then stops the sender thread; a thread still busy after the time-out is left to
  // end on its own, so that closing never hangs. Further captures are dropped. Returns the
  // flush result.
  bool close(std::chrono::milliseconds timeout);

 private:
  std::shared_ptr<ClientState> state_;
  std::thread sender_;
  bool closed_ = false;
};

// The shutdown time-out: how long close and the fatal path wait for the queue.
constexpr std::chrono::milliseconds REPORTS_SHUTDOWN_TIMEOUT{2000};

}  // namespace korvel
