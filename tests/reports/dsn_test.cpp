#include "reports/dsn.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/version.h"

namespace korvel {
namespace {

TEST(Dsn, ReadsTheServiceForms) {
  const DsnParse shipped = parse_dsn("https://0123456789abcdef0123456789abcdef@o1.ingest.example.com/4501234");
  ASSERT_TRUE(shipped.dsn) << shipped.error;
  EXPECT_TRUE(shipped.dsn->https);
  EXPECT_EQ(shipped.dsn->public_key, "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(shipped.dsn->host, "o1.ingest.example.com");
  EXPECT_EQ(shipped.dsn->port, 443);
  EXPECT_EQ(shipped.dsn->project_id, "4501234");
  EXPECT_EQ(envelope_url(*shipped.dsn), "https://o1.ingest.example.com/api/4501234/envelope/");
  EXPECT_EQ(auth_header(*shipped.dsn), fmt::format("Sentry sentry_version=7, sentry_client=korvel-reports/{}, "
                                                   "sentry_key=0123456789abcdef0123456789abcdef",
                                                   PROGRAM_VERSION));

  const DsnParse local = parse_dsn("http://public:secret@127.0.0.1:18931/sentry/x/42");
  ASSERT_TRUE(local.dsn) << local.error;
  EXPECT_FALSE(local.dsn->https);
  EXPECT_EQ(local.dsn->secret, "secret");
  EXPECT_EQ(local.dsn->port, 18931);
  EXPECT_EQ(local.dsn->path, "/sentry/x");
  EXPECT_EQ(envelope_path(*local.dsn), "/sentry/x/api/42/envelope/");
  EXPECT_EQ(envelope_url(*local.dsn), "http://127.0.0.1:18931/sentry/x/api/42/envelope/");
  EXPECT_EQ(auth_header(*local.dsn),
            fmt::format("Sentry sentry_version=7, sentry_client=korvel-reports/{}, sentry_key=public, sentry_secret=secret",
                        PROGRAM_VERSION));

  const DsnParse v6 = parse_dsn("http://k@[::1]:9000/7");
  ASSERT_TRUE(v6.dsn) << v6.error;
  EXPECT_EQ(v6.dsn->host, "[::1]");
  EXPECT_EQ(v6.dsn->port, 9000);
  EXPECT_EQ(parse_dsn("HTTP://k@localhost/1").dsn->port, 80);
}

TEST(Dsn, RefusesBrokenFormsWithAReason) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "no scheme"},
      {"ftp://k@h/1", "scheme is neither http nor https"},
      {"https://h/1", "no public key"},
      {"https://@h/1", "no public key"},
      {"https://k:@h/1", "secret key is empty or holds characters other than letters, digits, '-' and '_'"},
      {"https://k\r\nX: y@h/1", "public key holds characters other than letters, digits, '-' and '_'"},
      {"https://k@h", "no project"},
      {"https://k@h/", "no project"},
      {"https://k@h/abc", "project is not a number"},
      {"https://k@h/1?x=1", "project is not a number"},
      {"https://k@h:0/1", "port is not a number from 1 to 65535"},
      {"https://k@h:65536/1", "port is not a number from 1 to 65535"},
      {"https://k@h:/1", "port is not a number from 1 to 65535"},
      {"https://k@h:99999999999/1", "port is not a number from 1 to 65535"},
      {"https://k@h:000443/1", "port is not a number from 1 to 65535"},  // six digits, though 443
      {"https://k@/1", "no valid host"},
      {"https://k@h_st/1", "no valid host"},
      {"https://k@h//1", "path holds an empty segment or a character not allowed in it"},
      {"https://k@h/a%20b/1", "path holds an empty segment or a character not allowed in it"},
  };
  for (const auto& c : cases) {
    const DsnParse p = parse_dsn(c.text);
    EXPECT_FALSE(p.dsn) << c.text;
    EXPECT_EQ(p.error, c.error) << c.text;
  }
}

// A report says what went wrong on the user's computer: http only where it never leaves it.
TEST(Dsn, TakesHttpOnlyForALoopbackHost) {
  const struct {
    const char* host;
    bool loopback;
  } cases[] = {
      {"127.0.0.1", true},     {"127.255.3.9", true},  {"localhost", true},        {"LocalHost", true},
      {"[::1]", true},         {"128.0.0.1", false},   {"127.0.0.256", false},     {"127.0.0", false},
      {"127.0.0.1.5", false},  {"0127.0.0.1", false},  {"127.0.0.1.example.com", false},
      {"localhost.example.com", false},                {"[::2]", false},           {"[0:0:0:0:0:0:0:2]", false},
      {"example.com", false},  {"10.0.0.1", false},    {"127..0.1", false},
  };
  for (const auto& c : cases) {
    const std::string http = fmt::format("http://k@{}:9000/7", c.host);
    const DsnParse p = parse_dsn(http);
    EXPECT_EQ(p.dsn.has_value(), c.loopback) << http;
    EXPECT_EQ(p.error, c.loopback ? "" : "http is only for a loopback host; any other host needs https") << http;
    const std::string https = fmt::format("https://k@{}:9000/7", c.host);
    EXPECT_TRUE(parse_dsn(https).dsn.has_value()) << https;
  }
}

}  // namespace
}  // namespace korvel
