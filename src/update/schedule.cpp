/*
 * Moves the next check time on after each result: a success clears the failure count, a failure
 * lengthens the wait.
 */
#include "update/schedule.h"

#include <limits>

namespace korvel {

UpdateSchedule first_schedule(std::int64_t now) { return {now + FIRST_CHECK_DELAY_S * FILETIME_SECOND, 0}; }

bool check_due(const UpdateSchedule& schedule, std::int64_t now) {
  if (now >= schedule.next_check) return true;
  // A scheduled wait is at most 86400 s, so a gap above 90000 s means the clock went back.
  return schedule.next_check - now > CLOCK_BACK_LIMIT_S * FILETIME_SECOND;
}

std::uint32_t backoff_hours(std::uint32_t failures) {
  switch (failures) {
    case 0:
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    case 4: return 8;
    default: return 24;
  }
}

std::optional<std::uint32_t> schedule_after_check(UpdateSchedule& schedule, bool success, std::int64_t now) {
  if (success) {
    schedule = {now + CHECK_INTERVAL_S * FILETIME_SECOND, 0};
    return std::nullopt;
  }
  // Wrapping to 0 would cut the wait from 24 hours to 1.
  if (schedule.failures < std::numeric_limits<std::uint32_t>::max()) ++schedule.failures;
  const std::uint32_t hours = backoff_hours(schedule.failures);
  schedule.next_check = now + static_cast<std::int64_t>(hours) * 3600 * FILETIME_SECOND;
  return hours;
}

}  // namespace korvel
