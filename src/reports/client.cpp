#include "reports/client.h"

#include <charconv>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "core/os.h"
#include "reports/event.h"

namespace korvel {

namespace {

constexpr std::chrono::milliseconds REQUEST_LIMIT{10000};
constexpr std::chrono::seconds DEFAULT_RETRY_AFTER{60};

struct Envelope {
  std::uint64_t seq = 0;  // capture order, from 1
  std::string event_id;
  std::string payload;
};

std::optional<std::uint64_t> leading_number(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end == text.data()) return std::nullopt;
  return n;
}

}  // namespace

struct ClientState {
  ClientOptions options;
  ReportTransport* transport = nullptr;
  std::mutex mutex;
  std::condition_variable wake;  // the sender: work or stop
  std::condition_variable done;  // flush and close: an envelope finished, or the sender ended
  std::deque<Envelope> queue;
  std::uint64_t captured = 0;       // the last sequence number given out
  std::uint64_t in_flight = 0;      // the envelope being sent, 0 for none
  std::vector<std::uint64_t> failed;  // envelopes not confirmed since the last flush
  std::uint64_t flushed_upto = 0;   // envelopes up to here were looked at by a flush
  ReportClock::time_point blocked_until{};  // 429: nothing is sent before this
  bool stop = false;
  bool ended = false;

  // The oldest envelope not yet finished, or none.
  std::optional<std::uint64_t> oldest_pending() const {
    if (in_flight != 0) return in_flight;
    if (!queue.empty()) return queue.front().seq;
    return std::nullopt;
  }
};

namespace {

HttpPost envelope_request(const Dsn& dsn, std::string body) {
  HttpPost request;
  request.https = dsn.https;
  request.host = dsn.host;
  request.port = dsn.port;
  request.path = envelope_path(dsn);
  request.user_agent = reports_client_name();
  request.headers = {{"Content-Type", "application/x-sentry-envelope"}, {"X-Sentry-Auth", auth_header(dsn)}};
  request.body = std::move(body);
  return request;
}

// Sends one envelope; true for a 2xx answer.
bool deliver(ClientState& s, const Envelope& e) {
  {
    std::lock_guard lock(s.mutex);
    if (ReportClock::now() < s.blocked_until) return false;
  }
  const std::string sent_at = rfc3339_utc(os::system_time_filetime());
  const HttpPost request = envelope_request(s.options.dsn, envelope_bytes(e.event_id, s.options.dsn.text, sent_at, e.payload));
  HttpAnswer answer = s.transport->post(request);
  if (answer.status == 0) {
    // One more try after a short pause: a connection can fail once while a server restarts.
    {
      std::unique_lock lock(s.mutex);
      if (s.wake.wait_for(lock, s.options.retry_pause, [&] { return s.stop; })) return false;
    }
    answer = s.transport->post(request);
  }
  if (answer.status == 429) {
    std::lock_guard lock(s.mutex);
    s.blocked_until = ReportClock::now() + retry_after_seconds(answer);
  }
  return answer.status >= 200 && answer.status < 300;
}

void sender(std::shared_ptr<ClientState> state) {
  ClientState& s = *state;
  std::unique_lock lock(s.mutex);
  while (true) {
    s.wake.wait(lock, [&] { return s.stop || !s.queue.empty(); });
    if (s.stop) break;
    Envelope e = std::move(s.queue.front());
    s.queue.pop_front();
    s.in_flight = e.seq;
    lock.unlock();
    const bool ok = deliver(s, e);
    lock.lock();
    s.in_flight = 0;
    if (!ok) s.failed.push_back(e.seq);
    s.done.notify_all();
  }
  // What still waits is not sent once the client closes.
  for (const Envelope& e : s.queue) s.failed.push_back(e.seq);
  s.queue.clear();
  s.ended = true;
  s.done.notify_all();
}

}  // namespace

std::chrono::seconds retry_after_seconds(const HttpAnswer& answer) {
  // "<seconds>:<categories>:<scope>, ...": the longest wait among them.
  if (answer.rate_limits) {
    std::optional<std::uint64_t> longest;
    std::string_view rest = *answer.rate_limits;
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      if (const auto n = leading_number(rest.substr(0, comma))) longest = std::max(longest.value_or(0), *n);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    if (longest) return std::chrono::seconds(std::min<std::uint64_t>(*longest, 86400));
  }
  if (answer.retry_after) {
    if (const auto n = leading_number(*answer.retry_after)) return std::chrono::seconds(std::min<std::uint64_t>(*n, 86400));
  }
  return DEFAULT_RETRY_AFTER;
}

ReportTransport& system_report_transport() {
  class SystemTransport final : public ReportTransport {
   public:
    HttpAnswer post(const HttpPost& request) override { return http_post(request, REQUEST_LIMIT); }
  };
  static SystemTransport transport;
  return transport;
}

ReportClient::ReportClient(ClientOptions options, ReportTransport& transport) : state_(std::make_shared<ClientState>()) {
  state_->options = std::move(options);
  state_->transport = &transport;
  sender_ = std::thread(sender, state_);
}

ReportClient::~ReportClient() { close(REPORTS_SHUTDOWN_TIMEOUT); }

CaptureResult ReportClient::capture(nlohmann::json event) {
  ClientState& s = *state_;
  if (s.options.before_send) s.options.before_send(event);
  std::optional<std::string> payload = event_payload(event);
  std::string event_id = event.value("event_id", std::string());
  std::lock_guard lock(s.mutex);
  if (s.stop) return CaptureResult::Closed;
  const std::uint64_t seq = ++s.captured;
  if (!payload) {
    s.failed.push_back(seq);
    return CaptureResult::TooLarge;
  }
  if (s.queue.size() >= s.options.queue_limit) {
    s.failed.push_back(seq);
    return CaptureResult::QueueFull;
  }
  s.queue.push_back({seq, std::move(event_id), std::move(*payload)});
  s.wake.notify_one();
  return CaptureResult::Queued;
}

bool ReportClient::flush(std::chrono::milliseconds timeout) {
  ClientState& s = *state_;
  std::unique_lock lock(s.mutex);
  const std::uint64_t target = s.captured;
  const bool drained = s.done.wait_for(lock, timeout, [&] {
    const std::optional<std::uint64_t> pending = s.oldest_pending();
    return !pending || *pending > target || s.ended;
  });
  // Envelopes the sender dropped when it stopped count among the failed.
  bool ok = drained;
  std::vector<std::uint64_t> later;
  for (std::uint64_t seq : s.failed) {
    if (seq > target) {
      later.push_back(seq);
    } else if (seq > s.flushed_upto) {
      ok = false;
    }
  }
  s.failed = std::move(later);
  s.flushed_upto = std::max(s.flushed_upto, target);
  return ok;
}

bool ReportClient::close(std::chrono::milliseconds timeout) {
  if (closed_) return true;
  closed_ = true;
  const ReportClock::time_point start = ReportClock::now();
  const bool flushed = flush(timeout);
  ClientState& s = *state_;
  bool ended = false;
  {
    std::unique_lock lock(s.mutex);
    s.stop = true;
    s.wake.notify_all();
    const auto left = std::max<ReportClock::duration>(timeout - (ReportClock::now() - start), std::chrono::milliseconds(100));
    ended = s.done.wait_for(lock, left, [&] { return s.ended; });
  }
  if (ended) {
    sender_.join();
  } else {
    // Still inside a request: it ends on its own time limit, with its own share of the state.
    sender_.detach();
  }
  return flushed;
}

}  // namespace korvel
