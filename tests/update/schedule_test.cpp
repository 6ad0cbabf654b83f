/*
 * Checks when the next update check falls due, with made-up clock values passed in, so nothing
 * waits for real time. Each test makes a schedule, asks whether it is due on both sides of a
 * limit, and feeds it outcomes.
 */
#include "update/schedule.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

constexpr std::int64_t S = FILETIME_SECOND;
constexpr std::int64_t T0 = 133000000000000000;  // some day in 2022

TEST(UpdateSchedule, FirstCheckThirtySecondsAfterStart) {
  const UpdateSchedule s = first_schedule(T0);
  EXPECT_FALSE(check_due(s, T0));
  EXPECT_FALSE(check_due(s, T0 + 29 * S));
  EXPECT_TRUE(check_due(s, T0 + 30 * S));
}

TEST(UpdateSchedule, BackOffDoublesToADayAndASuccessResetsIt) {
  UpdateSchedule s = first_schedule(T0);
  std::int64_t now = T0 + 30 * S;
  // The fifth failure goes from 8 straight to 24 hours, not 16, and further ones stay there.
  for (const std::uint32_t hours : {1u, 2u, 4u, 8u, 24u, 24u}) {
    EXPECT_EQ(schedule_after_check(s, false, now), hours);
    // One FILETIME tick (100 ns) before the limit.
    EXPECT_FALSE(check_due(s, now + hours * 3600 * S - 1));
    EXPECT_TRUE(check_due(s, now + hours * 3600 * S));
    now += hours * 3600 * S;
  }
  EXPECT_EQ(schedule_after_check(s, true, now), std::nullopt);
  EXPECT_EQ(s.next_check, now + 86400 * S);
  EXPECT_EQ(schedule_after_check(s, false, now), 1u);
}

TEST(UpdateSchedule, AClockSetFarBackMakesTheCheckDue) {
  UpdateSchedule s{T0 + 86400 * S, 0};
  EXPECT_FALSE(check_due(s, T0));                  // a day ahead: wait
  // Exactly 90000 s ahead, a day and an hour, still waits; one tick more is due.
  EXPECT_FALSE(check_due(s, T0 + 86400 * S - 90000 * S));
  EXPECT_TRUE(check_due(s, T0 + 86400 * S - 90000 * S - 1));  // more than 90000 s ahead
  EXPECT_TRUE(check_due(s, T0 + 200000 * S));      // set forward past it
}

}  // namespace
}  // namespace korvel
