// A plain-HTTP server on 127.0.0.1 for the tests of network code: it records each request
// (path, headers, body) and answers as scripted: 200 with {"id":...}, 429 with Retry-After,
// 500, or not at all. Each connection is served on a thread of its own; stopping closes them.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "support/http_exchange.h"
#include "support/loopback_socket.h"

namespace korvel::test {

class LoopbackHttpServer {
 public:
  LoopbackHttpServer();  // listens at once; port() is 0 when it could not
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  std::uint16_t port() const { return port_; }

  // The answers to the next requests, in order; after them every request gets the default.
  void answer_next(ScriptedAnswer answer);
  void answer_all(ScriptedAnswer answer);

  std::vector<RecordedRequest> requests() const;

  // True once at least n requests were recorded, false after the bound.
  bool wait_for_requests(std::size_t n, std::chrono::milliseconds bound) const;

  // Closes the listener and every connection; later connections are refused.
  void stop();

 private:
  void accept_loop();
  void serve(SocketHandle connection);

  std::uint16_t port_ = 0;
  SocketHandle listener_ = NO_SOCKET;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable recorded_;
  std::deque<ScriptedAnswer> next_;
  ScriptedAnswer default_;
  std::vector<RecordedRequest> requests_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace korvel::test
