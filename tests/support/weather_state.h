// Puts the process-wide weather state back to its start values between tests.
#pragma once

namespace korvel::test {

void reset_weather_state();

}  // namespace korvel::test
