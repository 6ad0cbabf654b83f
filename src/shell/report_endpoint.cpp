#include "shell/report_endpoint.h"

#include "core/os.h"
#include "shell/built_in_dsn.h"

namespace korvel {

std::optional<std::string> choose_report_endpoint(bool build_has_tests, const std::optional<std::string>& test_endpoint,
                                                  std::string_view built_in) {
  if (build_has_tests && test_endpoint && !test_endpoint->empty()) return test_endpoint;
  if (built_in.empty()) return std::nullopt;
  return std::string(built_in);
}

std::optional<std::string> built_in_report_endpoint() { return choose_report_endpoint(false, std::nullopt, BUILT_IN_DSN); }

std::optional<std::string> report_endpoint() {
  return choose_report_endpoint(BUILD_HAS_TESTS, os::env_var("KORVEL_TEST_DSN"), BUILT_IN_DSN);
}

}  // namespace korvel
