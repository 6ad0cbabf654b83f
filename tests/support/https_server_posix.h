// An HTTPS server on 127.0.0.1 for the native tests that run the real curl: a certificate
// authority and a server certificate are made at start with the openssl command (valid two
// days, for 127.0.0.1 and localhost), and curl is handed the authority through CURL_CA_BUNDLE,
// so certificate checks stay on. Each request is recorded and answered by the test's handler.
//
// The TLS part (OpenSSL) only carries bytes: the sockets are those of loopback_socket.h and
// the request is read by the HttpRequestReader of the plain loopback server (http_exchange.h).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/http_exchange.h"
#include "support/loopback_socket.h"

namespace korvel::test {

struct TestCertificates {
  std::string ca_file;    // the authority's certificate, PEM: what a client trusts
  std::string cert_file;  // the server's certificate, signed by the authority
  std::string key_file;   // the server's private key
};

// Makes the authority and the server certificate in the folder; nothing when openssl failed
// (the error text then goes to `why`).
std::optional<TestCertificates> make_test_certificates(const std::string& dir, std::string* why);

struct HttpsAnswer {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  bool send_length = true;                // a Content-Length header, so the size is known up front
  std::chrono::milliseconds delay{0};     // wait this long before the answer
  std::string location{};                 // a Location header: where a redirect points
  std::optional<std::size_t> cut_at{};    // hang up after this many body bytes (a cut transfer)
  std::size_t extra = 0;                  // after the body, this many more bytes of it again:
                                          // an answer that runs on past every bound
};

using HttpsHandler = std::function<HttpsAnswer(const RecordedRequest&)>;

class HttpsServer {
 public:
  explicit HttpsServer(HttpsHandler handler);  // listens at once; ok() says whether it could
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  bool ok() const { return port_ != 0; }
  const std::string& failure() const { return failure_; }
  std::string host() const;  // "127.0.0.1:<port>"
  const TestCertificates& certificates() const { return certs_; }
  std::vector<RecordedRequest> requests() const;

 private:
  void accept_loop();
  void serve(SocketHandle connection);

  HttpsHandler handler_;
  std::string dir_;
  TestCertificates certs_;
  std::string failure_;
  void* ctx_ = nullptr;  // SSL_CTX
  SocketHandle listener_ = NO_SOCKET;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace korvel::test
