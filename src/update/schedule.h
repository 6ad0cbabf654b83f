// When the update worker checks the feed: 30 s after start, then once a day, sooner after a
// failure, at once when the clock was set far back. Times are system times in hundred
// nanoseconds since 1601 (FILETIME units), so tests drive the rule with any clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace korvel {

constexpr std::int64_t FILETIME_SECOND = 10000000;
constexpr std::int64_t FIRST_CHECK_DELAY_S = 30;
constexpr std::int64_t CHECK_INTERVAL_S = 86400;
// A next check further ahead than this means the clock went back.
constexpr std::int64_t CLOCK_BACK_LIMIT_S = 90000;
// The worker's wait between two passes: each pass looks at the wall clock and, while a check
// is due, at the updates setting, so a clock set back or updates turned on again act within a
// second. A check request ends the wait at once.
constexpr std::chrono::seconds WORKER_WAIT{1};

struct UpdateSchedule {
  std::int64_t next_check = 0;  // system time of the next automatic check
  std::uint32_t failures = 0;   // checks in a row that failed
};

// The schedule at the worker's start.
UpdateSchedule first_schedule(std::int64_t now);

// True when the automatic check is due: its time is reached, or it lies so far ahead that
// the clock must have been set back.
bool check_due(const UpdateSchedule& schedule, std::int64_t now);

// The wait after this many failures in a row (at least one): 1, 2, 4, 8, then 24 hours.
std::uint32_t backoff_hours(std::uint32_t failures);

// The schedule after a check that ended at now. After a failure, the hours until the next
// check, for the log line.
std::optional<std::uint32_t> schedule_after_check(UpdateSchedule& schedule, bool success, std::int64_t now);

}  // namespace korvel
