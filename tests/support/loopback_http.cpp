/*
 * Serves scripted HTTP answers from one accepting thread and one thread per connection. Each
 * connection feeds its bytes to a request reader; a complete request is recorded, paired with the
 * next scripted answer or the default, and answered once before the connection closes. The mutex
 * guards the answers, the records and the list of threads, and the stopping_ flag ends every loop.
 */
#include "support/loopback_http.h"

namespace korvel::test {
namespace {

// The longest a loop waits on a quiet socket before it looks at stopping_ again, and so about how
// long stop() waits for it.
constexpr int POLL_MS = 20;

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() {
  // When listening fails no thread starts and port_ stays 0.
  if (const std::optional<Listener> l = listen_loopback()) {
    listener_ = l->socket;
    port_ = l->port;
    acceptor_ = std::thread([this] { accept_loop(); });
  }
}

LoopbackHttpServer::~LoopbackHttpServer() { stop(); }

void LoopbackHttpServer::answer_next(ScriptedAnswer answer) {
  std::lock_guard lock(mutex_);
  next_.push_back(answer);
}

void LoopbackHttpServer::answer_all(ScriptedAnswer answer) {
  std::lock_guard lock(mutex_);
  default_ = answer;
}

std::vector<RecordedRequest> LoopbackHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool LoopbackHttpServer::wait_for_requests(std::size_t n, std::chrono::milliseconds bound) const {
  std::unique_lock lock(mutex_);
  return recorded_.wait_for(lock, bound, [&] { return requests_.size() >= n; });
}

void LoopbackHttpServer::stop() {
  // Only the first call does the work; the destructor's call after an explicit stop() returns
  // here.
  if (stopping_.exchange(true)) return;
  // The acceptor ends first: after that nobody polls the listener or adds to connections_.
  if (acceptor_.joinable()) acceptor_.join();
  close_socket(listener_);
  listener_ = NO_SOCKET;
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(mutex_);
    // The threads are moved out under the lock but joined without it, because serve() takes the
    // same mutex to record a request and a join under the lock could deadlock.
    connections.swap(connections_);
  }
  for (std::thread& t : connections) t.join();
}

void LoopbackHttpServer::accept_loop() {
  while (!stopping_) {
    if (!wait_readable(listener_, POLL_MS)) continue;
    const SocketHandle c = accept_connection(listener_);
    if (c == NO_SOCKET) continue;
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, c] { serve(c); });
  }
}

void LoopbackHttpServer::serve(SocketHandle connection) {
  HttpRequestReader reader;
  char buffer[16384];
  HttpRequestReader::State state = HttpRequestReader::State::NeedMore;
  while (!stopping_ && state == HttpRequestReader::State::NeedMore) {
    if (!wait_readable(connection, POLL_MS)) continue;
    const long n = receive_some(connection, buffer, sizeof(buffer));
    // The peer closed or failed before the request was complete: the state stays NeedMore, so
    // nothing is recorded or answered.
    if (n <= 0) break;
    state = reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
  if (state == HttpRequestReader::State::Done) {
    ScriptedAnswer answer;
    {
      std::lock_guard lock(mutex_);
      // Choosing the answer and recording the request share one lock, so with several connections
      // the order of requests() matches the order in which scripted answers were handed out.
      answer = default_;
      if (!next_.empty()) {
        answer = next_.front();
        next_.pop_front();
      }
      requests_.push_back(reader.request());
    }
    // Waiters wake before the answer is sent, so a recorded request does not mean that the client
    // has its answer yet.
    recorded_.notify_all();
    if (answer.kind == IngestAnswer::Silent) {
      // Hold the connection without a word until the client gives up or the server stops.
      while (!stopping_) {
        if (wait_readable(connection, POLL_MS) && receive_some(connection, buffer, sizeof(buffer)) <= 0) break;
      }
    } else {
      send_all(connection, answer_bytes(answer, reader.request()));
    }
  } else if (state == HttpRequestReader::State::Bad) {
    send_all(connection, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  }
  close_socket(connection);
}

}  // namespace korvel::test
