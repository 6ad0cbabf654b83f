#include "reports/event.h"

#include <gtest/gtest.h>

#include <set>

#include <fmt/format.h>

#include "core/os.h"
#include "core/version.h"

namespace korvel {
namespace {

using nlohmann::json;

constexpr std::int64_t SECOND = 10000000;

// 2026-01-05T10:00:00.123Z
constexpr std::int64_t SAMPLE_TIME = os::FILETIME_UNIX_EPOCH + 1767607200LL * SECOND + 1230000;

EventBase sample_base() { return {"fc6d8c0c43fc4630ad850ee518f1b9d0", SAMPLE_TIME, nullptr}; }

TEST(Envelope, MatchesTheRecordedBytesOfATestReport) {
  const json event = message_event(sample_base(), "test report", ReportLevel::Info);
  const std::optional<std::string> payload = event_payload(event);
  ASSERT_TRUE(payload);
  EXPECT_EQ(*payload,
            R"({"event_id":"fc6d8c0c43fc4630ad850ee518f1b9d0","level":"info","message":{"formatted":"test report"},)"
            R"("platform":"native","release":"korvel@)" + std::string(PROGRAM_VERSION) +
                R"(","sdk":{"name":"korvel-reports","version":")" + std::string(PROGRAM_VERSION) + R"("},)"
            R"("timestamp":"2026-01-05T10:00:00.123Z"})");
  const std::string envelope =
      envelope_bytes("fc6d8c0c43fc4630ad850ee518f1b9d0", "http://public@127.0.0.1:18931/42", "2026-01-05T10:00:00.123Z", *payload);
  EXPECT_EQ(envelope,
            R"({"dsn":"http://public@127.0.0.1:18931/42","event_id":"fc6d8c0c43fc4630ad850ee518f1b9d0","sent_at":"2026-01-05T10:00:00.123Z"})"
            "\n" +
                fmt::format(R"({{"content_type":"application/json","length":{},"type":"event"}})", payload->size()) + "\n" +
                *payload + "\n");
}

TEST(Envelope, CutsLongTextsAndReplacesMalformedBytes) {
  const std::string huge(1000000, 'x');
  const json event = message_event(sample_base(), huge, ReportLevel::Warning);
  EXPECT_EQ(event["message"]["formatted"].get<std::string>().size(), MAX_TEXT_CHARS);
  ASSERT_TRUE(event_payload(event));

  // Cutting never splits a character: 8191 letters and a two-byte one stay 8192 characters.
  const std::string mixed = std::string(8191, 'a') + "\xc3\xa9" + "tail";
  EXPECT_EQ(cut_text(mixed, MAX_TEXT_CHARS), std::string(8191, 'a') + "\xc3\xa9");
  EXPECT_EQ(cut_text("\xc3", 5), "\xc3");

  const std::optional<std::string> payload = event_payload(message_event(sample_base(), "bad \xff byte", ReportLevel::Info));
  ASSERT_TRUE(payload);
  EXPECT_NE(payload->find("bad \xef\xbf\xbd byte"), std::string::npos);

  json too_big = message_event(sample_base(), "x", ReportLevel::Info);
  too_big["extra"] = {{"blob", std::string(MAX_EVENT_BYTES, 'y')}};
  EXPECT_FALSE(event_payload(too_big));
}

// The service takes an event item of up to 1 000 000 bytes: one of exactly that size is sent,
// one byte more is dropped.
TEST(Envelope, KeepsAnEventOfExactlyTheLimitAndDropsOneByteMore) {
  constexpr std::size_t LIMIT = 1000000;
  json event = message_event(sample_base(), "x", ReportLevel::Info);
  event["extra"] = {{"blob", ""}};
  const std::size_t bare = event.dump().size();
  ASSERT_LT(bare, LIMIT);
  event["extra"]["blob"] = std::string(LIMIT - bare, 'y');
  const std::optional<std::string> kept = event_payload(event);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->size(), LIMIT);
  event["extra"]["blob"] = std::string(LIMIT + 1 - bare, 'y');
  EXPECT_FALSE(event_payload(event));
}

TEST(Envelope, BuildsAFatalErrorWithItsFramesOldestFirst) {
  std::vector<StackFrame> stack;
  for (std::uint64_t i = 0; i < MAX_FRAMES + 5; ++i) stack.push_back({0x1000 + i, i == MAX_FRAMES + 4 ? "C:\\k.exe" : "", i == MAX_FRAMES + 4 ? 0x400u : 0u});
  const json event = fatal_event(sample_base(), "fatal error", "a.cpp:3: boom", "fatal_error", stack);
  EXPECT_EQ(event["level"], "fatal");
  const json& e = event["exception"]["values"][0];
  EXPECT_EQ(e["type"], "fatal error");
  EXPECT_EQ(e["value"], "a.cpp:3: boom");
  EXPECT_EQ(e["mechanism"], (json{{"type", "fatal_error"}, {"handled", false}}));
  const json& frames = e["stacktrace"]["frames"];
  ASSERT_EQ(frames.size(), MAX_FRAMES);
  EXPECT_EQ(frames.front()["instruction_addr"], "0x1005");  // the outermost frames are the ones left out
  EXPECT_EQ(frames.back(), (json{{"instruction_addr", "0x1084"}, {"package", "C:\\k.exe"}, {"image_addr", "0x400"}}));
}

TEST(Envelope, WritesTimesAndIdsInTheServiceForms) {
  EXPECT_EQ(rfc3339_utc(SAMPLE_TIME), "2026-01-05T10:00:00.123Z");
  EXPECT_EQ(rfc3339_utc(0), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(rfc3339_utc(os::FILETIME_UNIX_EPOCH + 86399999LL * 10000), "1970-01-01T23:59:59.999Z");
  std::set<std::string> ids;
  for (int i = 0; i < 50; ++i) {
    const std::string id = new_event_id();
    ASSERT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    EXPECT_EQ(id[12], '4') << id;
    EXPECT_NE(std::string("89ab").find(id[16]), std::string::npos) << id;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 50u);
}

}  // namespace
}  // namespace korvel
