// Crash reports: whether they are on, the client's start and close, the test report, and the
// message and fatal-error captures the rest of the program calls. While a ReportsGuard lives,
// its client is the process's reporting client; without one every capture does nothing.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/client.h"
#include "reports/event.h"

namespace korvel {

// On only while every line of the key reports holds the value 1, trimmed as every key is, or no
// line has the key: any other value (0, "no", "off", a typing slip) is a choice not understood,
// and counts as the no it may be. A later line of 1 does not undo an earlier 0: the user who
// added a 0 meant it.
bool reports_enabled_in(std::string_view settings_text);

struct SettingsText;

// The crash-reports choice of settings.txt as read: reports_enabled_in of its text, and off while
// the file cannot be read or a reports line is not UTF-8 text, since the user's choice is then
// unknown and a report says what went wrong on the user's computer. A missing file means on.
// The crash-report start and the settings window both go by it.
bool reports_enabled(const SettingsText& settings);

// reports_enabled, with one log line for each reports value other than 0 and 1: start-up's call,
// made once per run.
bool reports_enabled_at_start(const SettingsText& settings);

// The handle of the running client. Dropping it flushes what is queued (at most the shutdown
// time-out) and stops the sender.
class ReportsGuard {
 public:
  explicit ReportsGuard(std::shared_ptr<ReportClient> client);
  ~ReportsGuard();
  ReportsGuard(ReportsGuard&& other) noexcept = default;
  // Closes the client it held before taking the other's.
  ReportsGuard& operator=(ReportsGuard&& other) noexcept;

  bool flush(std::chrono::milliseconds timeout);
  // Ends reporting: the process has no client afterwards. Returns the flush result.
  bool close(std::chrono::milliseconds timeout);

 private:
  std::shared_ptr<ReportClient> client_;
};

// Starts a client with the options and makes it the process's reporting client.
ReportsGuard start_reports(ClientOptions options);

// Starts the client for the endpoint `dsn` (the start-up chooses it) with the release name and
// the scrubbing hook, or nothing when reports are off or there is no endpoint. A DSN that does
// not parse is logged and starts nothing.
std::optional<ReportsGuard> init_reports(bool enabled, const std::optional<std::string>& dsn);

// Flushes and closes the client when there is one.
void close_reports(std::optional<ReportsGuard> guard);

// The --test-report run to the endpoint `dsn`: sends "test report" at level info and tells on
// standard error whether the service confirmed it within the shutdown time-out. Returns the
// exit code (0).
int send_test_report(const std::optional<std::string>& dsn);

// Queues a text message at the level with the process's client; nothing without one. Never
// blocks: callers may hold a lock of their own.
void capture_report_message(std::string_view text, ReportLevel level);

// The fatal path: builds the event of a fatal error (type, text, the catching mechanism, the
// stack oldest first), queues it and waits up to the shutdown time-out for its delivery, before
// the caller ends the process. A fatal error raised while one is being reported is not
// reported again.
void report_fatal_error(std::string_view type, std::string_view text, std::string_view mechanism,
                        const std::vector<StackFrame>& stack);

}  // namespace korvel
