#include "shell/report_endpoint.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

constexpr const char* BUILT_IN = "https://0123456789abcdef0123456789abcdef@o1.ingest.example.com/4501234";
constexpr const char* LOOPBACK = "http://0123456789abcdef0123456789abcdef@127.0.0.1:18931/42";

// Only a build with tests takes the environment's endpoint; a shipped build keeps the address
// built in, or has none, whatever the environment says.
TEST(ReportEndpoint, TheEnvironmentCountsOnlyInABuildWithTests) {
  struct Case {
    bool tests;
    std::optional<std::string> variable;
    const char* built_in;
    std::optional<std::string> endpoint;
  };
  const Case cases[] = {
      {true, LOOPBACK, BUILT_IN, LOOPBACK},
      {true, LOOPBACK, "", LOOPBACK},
      {true, "", BUILT_IN, BUILT_IN},
      {true, std::nullopt, "", std::nullopt},
      {false, LOOPBACK, BUILT_IN, BUILT_IN},
      {false, LOOPBACK, "", std::nullopt},
      {false, std::nullopt, BUILT_IN, BUILT_IN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_report_endpoint(c.tests, c.variable, c.built_in), c.endpoint)
        << c.tests << " " << c.variable.value_or("(unset)") << " " << c.built_in;
  }
}

}  // namespace
}  // namespace korvel
