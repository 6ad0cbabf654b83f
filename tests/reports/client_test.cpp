// The client against the loopback ingest server: libcurl natively, WinHTTP under Wine.
#include "reports/client.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include <fmt/format.h>

#include "core/version.h"
#include "reports/event.h"
#include "support/loopback_http.h"

namespace korvel {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using test::IngestAnswer;
using test::LoopbackHttpServer;
using test::RecordedRequest;

constexpr const char* KEY = "0123456789abcdef0123456789abcdef";

// A flush ends as soon as every envelope before it has its answer, which the loopback server
// gives in milliseconds (a slow machine busy on every core, under Wine, may take a second or
// two): the bound only keeps a broken client from hanging the test.
constexpr auto ANSWERED = std::chrono::seconds(30);

Dsn loopback_dsn(std::uint16_t port) { return *parse_dsn(fmt::format("http://{}@127.0.0.1:{}/42", KEY, port)).dsn; }

ClientOptions loopback_options(std::uint16_t port) {
  ClientOptions o;
  o.dsn = loopback_dsn(port);
  o.retry_pause = 50ms;
  return o;
}

json sample_event(std::string_view text) { return message_event({new_event_id(), 0, nullptr}, text, ReportLevel::Info); }

struct ParsedEnvelope {
  json header;
  json item;
  json event;
};

// Reads an envelope by the protocol's grammar: a header line, an item header whose length
// counts the payload's bytes, the payload and one final line feed.
ParsedEnvelope parse_envelope(const std::string& body) {
  ParsedEnvelope e;
  const std::size_t first = body.find('\n');
  const std::size_t second = body.find('\n', first + 1);
  EXPECT_NE(second, std::string::npos);
  e.header = json::parse(body.substr(0, first));
  e.item = json::parse(body.substr(first + 1, second - first - 1));
  const std::size_t length = e.item.at("length").get<std::size_t>();
  EXPECT_EQ(body.size(), second + 1 + length + 1);
  EXPECT_EQ(body.back(), '\n');
  e.event = json::parse(body.substr(second + 1, length));
  return e;
}

TEST(ReportClient, DeliversOneEnvelopeWithTheServiceHeaders) {
  LoopbackHttpServer server;
  ASSERT_NE(server.port(), 0);
  ReportClient client(loopback_options(server.port()));
  EXPECT_EQ(client.capture(sample_event("hello")), CaptureResult::Queued);
  EXPECT_TRUE(client.flush(ANSWERED));

  const std::vector<RecordedRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const RecordedRequest& r = requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/api/42/envelope/");
  EXPECT_EQ(r.header("Content-Type"), "application/x-sentry-envelope");
  EXPECT_EQ(r.header("X-Sentry-Auth"), fmt::format("Sentry sentry_version=7, sentry_client=korvel-reports/{}, sentry_key={}", PROGRAM_VERSION, KEY));
  EXPECT_EQ(r.header("User-Agent"), "korvel-reports/" + std::string(PROGRAM_VERSION));
  const ParsedEnvelope e = parse_envelope(r.body);
  EXPECT_EQ(e.header["event_id"], e.event["event_id"]);
  EXPECT_EQ(e.header["dsn"], fmt::format("http://{}@127.0.0.1:{}/42", KEY, server.port()));
  EXPECT_EQ(e.header["sent_at"].get<std::string>().size(), 24u);
  EXPECT_EQ(e.item["type"], "event");
  EXPECT_EQ(e.event["message"]["formatted"], "hello");
}

TEST(ReportClient, FlushIsTrueOnlyWhenEveryEnvelopeGotA2xx) {
  LoopbackHttpServer server;
  server.answer_next({IngestAnswer::ServerError});
  ReportClient client(loopback_options(server.port()));
  client.capture(sample_event("one"));
  client.capture(sample_event("two"));
  EXPECT_FALSE(client.flush(ANSWERED));
  EXPECT_EQ(server.requests().size(), 2u);
  // The failure was told once; a later delivered envelope flushes true.
  client.capture(sample_event("three"));
  EXPECT_TRUE(client.flush(ANSWERED));
}

TEST(ReportClient, A200WithoutBodyCountsAsDelivered) {
  LoopbackHttpServer server;
  server.answer_all({IngestAnswer::OkWithoutBody});
  ReportClient client(loopback_options(server.port()));
  client.capture(sample_event("one"));
  EXPECT_TRUE(client.flush(ANSWERED));
}

TEST(ReportClient, HonoursRetryAfterOfA429) {
  LoopbackHttpServer server;
  server.answer_next({IngestAnswer::TooManyRequests, 60});
  ReportClient client(loopback_options(server.port()));
  client.capture(sample_event("one"));
  EXPECT_FALSE(client.flush(ANSWERED));
  client.capture(sample_event("two"));
  EXPECT_FALSE(client.flush(ANSWERED));
  EXPECT_EQ(server.requests().size(), 1u) << "nothing is sent while the service asks to wait";
}

TEST(ReportClient, GivesUpOnASilentServerWithinItsBounds) {
  LoopbackHttpServer server;
  server.answer_all({IngestAnswer::Silent});
  ReportClient client(loopback_options(server.port()));
  client.capture(sample_event("one"));
  const auto start = ReportClock::now();
  EXPECT_FALSE(client.flush(500ms));
  EXPECT_FALSE(client.close(200ms));
  const auto took = ReportClock::now() - start;
  EXPECT_GE(took, 450ms);
  // Both waits together are 0.7 s, a slow busy machine's wake-ups add at most a second or two;
  // a client that waited for the silent request instead would take its 10 s limit.
  EXPECT_LT(took, 6000ms) << "flush(500 ms) and close(200 ms) took "
                          << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                          << " ms, where a request's own limit is 10 s";
  EXPECT_EQ(client.capture(sample_event("late")), CaptureResult::Closed);
}

TEST(ReportClient, ServerDownIsNotConfirmed) {
  std::uint16_t port = 0;
  {
    LoopbackHttpServer server;
    port = server.port();
  }
  ReportClient client(loopback_options(port));
  client.capture(sample_event("one"));
  EXPECT_FALSE(client.flush(ANSWERED));
}

// Answers 200 to each request once the test lets it go, and tells when the first one came.
struct HeldTransport final : ReportTransport {
  std::mutex m;
  std::condition_variable cv;
  bool sending = false;
  bool release = false;
  HttpAnswer post(const HttpPost&) override {
    std::unique_lock lock(m);
    sending = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
    HttpAnswer a;
    a.status = 200;
    return a;
  }
};

TEST(ReportClient, DropsWhatDoesNotFitTheQueueWithoutBlocking) {
  HeldTransport held;
  ClientOptions o = loopback_options(1);
  o.queue_limit = 3;
  ReportClient client(std::move(o), held);
  EXPECT_EQ(client.capture(sample_event("in flight")), CaptureResult::Queued);
  {
    std::unique_lock lock(held.m);
    ASSERT_TRUE(held.cv.wait_for(lock, 5s, [&] { return held.sending; }));
  }
  // One is in flight and three wait; the rest are dropped at once.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(client.capture(sample_event("waits")), CaptureResult::Queued) << i;
  EXPECT_EQ(client.capture(sample_event("dropped")), CaptureResult::QueueFull);
  {
    std::lock_guard lock(held.m);
    held.release = true;
  }
  held.cv.notify_all();
  EXPECT_FALSE(client.flush(ANSWERED)) << "a dropped envelope was not delivered";
  EXPECT_EQ(client.capture(sample_event("later")), CaptureResult::Queued);
  EXPECT_TRUE(client.flush(ANSWERED));
}

TEST(ReportClient, ReadsTheWaitOfA429) {
  auto wait = [](std::optional<std::string> retry_after, std::optional<std::string> limits) {
    HttpAnswer a;
    a.status = 429;
    a.retry_after = std::move(retry_after);
    a.rate_limits = std::move(limits);
    return retry_after_seconds(a).count();
  };
  EXPECT_EQ(wait("120", std::nullopt), 120);
  EXPECT_EQ(wait(std::nullopt, std::nullopt), 60);
  EXPECT_EQ(wait("Wed, 21 Oct 2026 07:28:00 GMT", std::nullopt), 60);
  EXPECT_EQ(wait("5", "60:error:key, 2700:transaction:organization"), 2700);
  EXPECT_EQ(wait("5", "garbage"), 5);
  EXPECT_EQ(wait("999999999", std::nullopt), 86400);
}

}  // namespace
}  // namespace korvel
