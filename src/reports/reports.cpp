/*
 * Decides from the settings text whether reports are on, then starts, feeds and closes the one
 * client that captures share. The guard and CLIENT both own that client: start_reports sets the
 * pair, and closing the guard clears CLIENT before the client itself is closed. A capture takes
 * its own reference from CLIENT, builds an event and queues it; with CLIENT empty it returns
 * without doing anything. Ordinary messages are queued without a wait, while the fatal path also
 * flushes.
 */
#include "reports/reports.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>

#include <fmt/format.h>

#include "core/log.h"
#include "core/os.h"
#include "core/settings.h"
#include "core/text.h"
#include "reports/scrub.h"
#include "reports/system.h"

namespace korvel {
namespace {

// The process's reporting client, set while a ReportsGuard lives.
std::mutex CLIENT_LOCK;
std::shared_ptr<ReportClient> CLIENT;

std::atomic<bool> FATAL_REPORTING{false};

// Returns a copy, so the lock is held only for the copying and the client outlives a guard closed
// during the capture.
std::shared_ptr<ReportClient> current_client() {
  std::lock_guard lock(CLIENT_LOCK);
  return CLIENT;
}

EventBase event_base() { return {new_event_id(), os::system_time_filetime(), os_context()}; }

void log_dropped(CaptureResult result) {
  switch (result) {
    case CaptureResult::Queued: return;
    case CaptureResult::QueueFull: log_line("reports: report dropped (queue full)"); return;
    case CaptureResult::TooLarge: log_line("reports: report dropped (too large)"); return;
    // A capture can take its reference just before close clears CLIENT; that refusal belongs to
    // shutdown and is not logged.
    case CaptureResult::Closed: return;
  }
}

}  // namespace

bool reports_enabled_in(std::string_view settings_text) {
  const std::vector<std::string> values = settings_text_get_all(settings_text, "reports");
  // all_of is true for an empty list, which is how a text without the key means on. The values 1,
  // 0, 1 give false.
  return std::all_of(values.begin(), values.end(), [](const std::string& v) { return v == "1"; });
}

bool reports_enabled(const SettingsText& settings) {
  if (settings.state == SettingsState::Unreadable) return false;
  const auto& bad = settings.bad_line_keys;
  // The binary search relies on bad_line_keys being sorted.
  if (std::binary_search(bad.begin(), bad.end(), "reports")) return false;
  return reports_enabled_in(settings.text);
}

bool reports_enabled_at_start(const SettingsText& settings) {
  for (const std::string& v : settings_text_get_all(settings.text, "reports")) {
    if (v != "0" && v != "1") log_bad_setting("settings", "reports", v, "0");
  }
  return reports_enabled(settings);
}

ReportsGuard::ReportsGuard(std::shared_ptr<ReportClient> client) : client_(std::move(client)) {}

ReportsGuard::~ReportsGuard() { close(REPORTS_SHUTDOWN_TIMEOUT); }

ReportsGuard& ReportsGuard::operator=(ReportsGuard&& other) noexcept {
  if (this != &other) {
    // Moving over client_ first would drop this guard's reference without detaching its client
    // from CLIENT.
    close(REPORTS_SHUTDOWN_TIMEOUT);
    client_ = std::move(other.client_);
  }
  return *this;
}

bool ReportsGuard::flush(std::chrono::milliseconds timeout) { return client_ ? client_->flush(timeout) : false; }

bool ReportsGuard::close(std::chrono::milliseconds timeout) {
  // A guard moved from or already closed holds no client, so a second close, or the destructor
  // after one, does nothing.
  if (!client_) return false;
  {
    std::lock_guard lock(CLIENT_LOCK);
    // A later start_reports may have put another client in CLIENT; that one must stay. The lock
    // ends before the close below, which may wait, so captures are not held up by it.
    if (CLIENT == client_) CLIENT.reset();
  }
  const bool flushed = client_->close(timeout);
  client_.reset();
  return flushed;
}

ReportsGuard start_reports(ClientOptions options) {
  // Built before the lock is taken: if the constructor throws, CLIENT keeps its former value.
  auto client = std::make_shared<ReportClient>(std::move(options));
  std::lock_guard lock(CLIENT_LOCK);
  CLIENT = client;
  return ReportsGuard(client);
}

std::optional<ReportsGuard> init_reports(bool enabled, const std::optional<std::string>& dsn) {
  if (!enabled || !dsn) return std::nullopt;
  DsnParse parsed = parse_dsn(*dsn);
  if (!parsed.dsn) {
    // The build checks its own DSN, so only a test's can get here; running on without reports
    // beats ending every start.
    log_line(fmt::format("reports: invalid value for DSN ({})", parsed.error));
    return std::nullopt;
  }
  ClientOptions options;
  options.dsn = std::move(*parsed.dsn);
  options.before_send = scrub_event_hook;
  try {
    return start_reports(std::move(options));
  } catch (const std::exception& e) {
    log_line(fmt::format("reports: not started ({})", e.what()));
    return std::nullopt;
  }
}

void close_reports(std::optional<ReportsGuard> guard) {
  if (guard) guard->close(REPORTS_SHUTDOWN_TIMEOUT);
}

int send_test_report(const std::optional<std::string>& dsn) {
  std::optional<ReportsGuard> guard = init_reports(true, dsn);
  if (!guard) {
    write_stderr("no DSN compiled in (build with KORVEL_SENTRY_DSN=...)\n");
    return 0;
  }
  capture_report_message("test report", ReportLevel::Info);
  const bool sent = guard->flush(REPORTS_SHUTDOWN_TIMEOUT);
  write_stderr(fmt::format("test report {}\n", sent ? "sent" : "not confirmed within 2 s"));
  // The flush has had its time: closing waits no more than a moment.
  guard->close(std::chrono::milliseconds(100));
  return 0;
}

void capture_report_message(std::string_view text, ReportLevel level) {
  const std::shared_ptr<ReportClient> client = current_client();
  if (!client) return;
  // A report is never worth an exception in its caller.
  try {
    log_dropped(client->capture(message_event(event_base(), text, level)));
  } catch (const std::exception& e) {
    log_line(fmt::format("reports: report dropped ({})", e.what()));
  }
}

void report_fatal_error(std::string_view type, std::string_view text, std::string_view mechanism,
                        const std::vector<StackFrame>& stack) {
  // The flag is never cleared, so only the first call in a process gets past this line.
  if (FATAL_REPORTING.exchange(true)) return;
  try {
    const std::shared_ptr<ReportClient> client = current_client();
    if (!client) return;
    client->capture(fatal_event(event_base(), type, text, mechanism, stack));
    client->flush(REPORTS_SHUTDOWN_TIMEOUT);
  } catch (...) {
    // Nothing more can be done for this report; the process ends as it would have.
  }
}

}  // namespace korvel
