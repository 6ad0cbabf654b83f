// The crash-report endpoint this build hands the reports' start (reports/reports.h), chosen
// here alone: the address built in through KORVEL_SENTRY_DSN, or, in a build with tests, one
// that the environment variable KORVEL_TEST_DSN names, so that the tests point korvel.exe at
// their own loopback server. A build without tests (every shipped one) never takes a report
// address from the environment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvel {

// The rule: a test endpoint that is not empty, in a build with tests; else the address built
// in, none when it is empty.
std::optional<std::string> choose_report_endpoint(bool build_has_tests, const std::optional<std::string>& test_endpoint,
                                                  std::string_view built_in);

// The address built in when the build was configured; none when KORVEL_SENTRY_DSN was not set.
std::optional<std::string> built_in_report_endpoint();

// The endpoint of this run, by the rule, from this build's facts and KORVEL_TEST_DSN.
std::optional<std::string> report_endpoint();

}  // namespace korvel
