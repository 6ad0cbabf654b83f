/*
 * Runs a small TLS server with one accepting thread and one thread per connection. The constructor
 * makes the certificates, loads them, opens the port and only then starts accepting; a failed step
 * leaves the port at 0 and a reason in failure_. A connection thread reads one request, records
 * it, asks the handler and sends the answer. mutex_ guards the recorded requests and the list of
 * threads, and stopping_ ends waits and sending early when the server is destroyed.
 */
#include "support/https_server_posix.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/process.h"

namespace korvel::test {
namespace {

using namespace std::chrono_literals;

// Succeeds only on exit code 0. The text for `why`, which may be null, starts with the openssl
// subcommand, so a failure shows which step it was.
bool run_openssl(const std::vector<std::string>& args, std::string* why) {
  const ProcessResult r = run_and_capture({"/usr/bin/openssl", args, true}, 60s);
  if (r.exited() && r.exit_code == 0) return true;
  if (why != nullptr) *why = "openssl " + args.front() + ": " + (r.exited() ? r.err : r.error);
  return false;
}

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 203: return "Non-Authoritative Information";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

std::string answer_bytes(const HttpsAnswer& a) {
  std::string out = "HTTP/1.1 " + std::to_string(a.status) + " " + reason(a.status) + "\r\n";
  out += "Content-Type: " + a.content_type + "\r\n";
  // The length is that of the full body even when cut_at shortens it: with 10 bytes cut at 4 the
  // client is promised 10 and gets 4, which it sees as a broken transfer.
  if (a.send_length) out += "Content-Length: " + std::to_string(a.body.size()) + "\r\n";
  if (!a.location.empty()) out += "Location: " + a.location + "\r\n";
  out += "Connection: close\r\n\r\n";
  out += a.cut_at ? a.body.substr(0, *a.cut_at) : a.body;
  return out;
}

}  // namespace

std::optional<TestCertificates> make_test_certificates(const std::string& dir, std::string* why) {
  TestCertificates c{dir + "/ca.pem", dir + "/server.pem", dir + "/server.key"};
  const std::string ca_key = dir + "/ca.key";
  const std::string csr = dir + "/server.csr";
  const std::string ext = dir + "/server.ext";
  std::ofstream(ext) << "basicConstraints=CA:FALSE\n"
                        "keyUsage=critical,digitalSignature\n"
                        "extendedKeyUsage=serverAuth\n"
                        "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
  // Shared by both key requests; -nodes leaves the keys unencrypted, so nothing asks for a
  // passphrase.
  const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
  std::vector<std::string> ca_args = {"req", "-x509"};
  ca_args.insert(ca_args.end(), ec.begin(), ec.end());
  ca_args.insert(ca_args.end(), {"-keyout", ca_key, "-out", c.ca_file, "-days", "2", "-subj", "/CN=Korvel test authority",
                                 "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
  std::vector<std::string> req_args = {"req"};
  req_args.insert(req_args.end(), ec.begin(), ec.end());
  req_args.insert(req_args.end(), {"-keyout", c.key_file, "-out", csr, "-subj", "/CN=127.0.0.1"});
  const std::vector<std::string> sign_args = {"x509", "-req", "-in", csr, "-CA", c.ca_file, "-CAkey", ca_key,
                                              "-CAcreateserial", "-out", c.cert_file, "-days", "2", "-extfile", ext};
  // The order matters: signing reads the authority's files from the first command and the request
  // from the second. The first failure stops the chain, so `why` describes that one.
  if (!run_openssl(ca_args, why) || !run_openssl(req_args, why) || !run_openssl(sign_args, why)) return std::nullopt;
  return c;
}

HttpsServer::HttpsServer(HttpsHandler handler) : handler_(std::move(handler)) {
  // curl may hang up while an answer is still being written (a slow or oversized answer).
  signal(SIGPIPE, SIG_IGN);
  std::string tmpl = (std::filesystem::temp_directory_path() / "korvel-https-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) {
    failure_ = "mkdtemp failed";
    return;
  }
  // Set before anything else can fail, so the destructor removes the folder even after an early
  // return.
  dir_ = tmpl;
  const auto certs = make_test_certificates(dir_, &failure_);
  if (!certs) return;
  certs_ = *certs;

  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  ctx_ = ctx;
  if (ctx == nullptr || SSL_CTX_use_certificate_chain_file(ctx, certs_.cert_file.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, certs_.key_file.c_str(), SSL_FILETYPE_PEM) != 1) {
    failure_ = "the server certificate could not be loaded";
    return;
  }
  const std::optional<Listener> listener = listen_loopback();
  if (!listener) {
    failure_ = "no loopback port";
    return;
  }
  listener_ = listener->socket;
  port_ = listener->port;
  // Started last, because the thread uses the listener and the TLS context at once.
  acceptor_ = std::thread([this] { accept_loop(); });
}

HttpsServer::~HttpsServer() {
  stopping_ = true;
  // Once the acceptor has ended, no connection can be added, so the list taken below is complete.
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(mutex_);
    connections.swap(connections_);
  }
  // Joined without holding mutex_, since a connection still recording its request needs it to
  // finish.
  for (std::thread& t : connections) t.join();
  if (listener_ != NO_SOCKET) close_socket(listener_);
  // Freed only after the threads that use it have ended; a null context is accepted.
  SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

std::string HttpsServer::host() const { return "127.0.0.1:" + std::to_string(port_); }

std::vector<RecordedRequest> HttpsServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void HttpsServer::accept_loop() {
  while (!stopping_) {
    // The bounded wait lets the loop look at stopping_ again even when nobody connects.
    if (!wait_readable(listener_, 50)) continue;
    const SocketHandle connection = accept_connection(listener_);
    if (connection == NO_SOCKET) continue;
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, connection] { serve(connection); });
  }
}

void HttpsServer::serve(SocketHandle connection) {
  const int fd = static_cast<int>(connection);
  // Reads and writes never block past a bound, whatever the client does.
  timeval bound{20, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
  SSL_set_fd(ssl, fd);
  HttpRequestReader reader;
  HttpRequestReader::State state = HttpRequestReader::State::NeedMore;
  if (SSL_accept(ssl) == 1) {
    char buf[4096];
    while (state == HttpRequestReader::State::NeedMore) {
      const int n = SSL_read(ssl, buf, sizeof buf);
      // A closed connection, an error or a timeout ends the reading. The state is then still
      // NeedMore, so nothing is recorded or answered.
      if (n <= 0) break;
      state = reader.feed(std::string_view(buf, static_cast<std::size_t>(n)));
    }
  }
  if (state == HttpRequestReader::State::Done) {
    {
      // Recorded before the handler runs, so a test sees the request while its answer is still
      // delayed. The lock ends here, which lets handlers of several connections run at the same
      // time.
      std::lock_guard lock(mutex_);
      requests_.push_back(reader.request());
    }
    const HttpsAnswer answer = handler_(reader.request());
    // Sleeps in 20 ms steps to notice stopping_; a delay of 50 ms becomes three steps, 60 ms.
    for (auto waited = 0ms; waited < answer.delay && !stopping_; waited += 20ms) std::this_thread::sleep_for(20ms);
    const std::string bytes = answer_bytes(answer);
    const auto send_all = [&](std::string_view data) {
      for (std::size_t sent = 0; sent < data.size();) {
        if (stopping_) return false;
        // At most 1 MiB per write, which keeps the size within an int and checks stopping_ between
        // pieces.
        const int n = SSL_write(ssl, data.data() + sent, static_cast<int>(std::min<std::size_t>(data.size() - sent, 1 << 20)));
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
      }
      return true;
    };
    // An empty body is left out because repeating it would never fill the block.
    if (send_all(bytes) && answer.extra > 0 && !answer.body.empty()) {
      std::string block;
      while (block.size() < 65536) block += answer.body;
      // The block holds whole copies of the body, so the repetition runs on without a seam. A
      // 3-byte body gives 65538 bytes, and an extra of 100000 is sent as 65538 and then 34462.
      for (std::size_t left = answer.extra; left > 0;) {
        const std::size_t n = std::min(left, block.size());
        if (!send_all(std::string_view(block).substr(0, n))) break;
        left -= n;
      }
    }
    SSL_shutdown(ssl);
  }
  SSL_free(ssl);
  // SSL_free doesn't close a socket given by SSL_set_fd, so it is closed here, on every path.
  close_socket(connection);
}

}  // namespace korvel::test
