// Wine has no location runtime class: the real position attempt must end cleanly with the
// activation's error, which the weather thread logs once.
#include <gtest/gtest.h>

#include "weather/weather.h"

namespace korvel {
namespace {

TEST(Geolocation, WithoutTheRuntimeClassTheAttemptFailsWithItsError) {
  LocationCache cache;
  const PositionResult r = locate_computer(cache);
  EXPECT_EQ(r.outcome, PositionOutcome::Failed);
  EXPECT_EQ(r.text, "HRESULT(80040154)");  // class not registered
  EXPECT_EQ(locate_computer(cache), r);    // a second attempt the same way
}

}  // namespace
}  // namespace korvel
