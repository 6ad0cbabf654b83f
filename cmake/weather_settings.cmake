# Where the weather requests go and whom the forecast service may contact about them. A test
# configuration may point them at test names; a release configuration must be given real
# ones: a host under the reserved name .test (the windows preset's geocode.korvel.test) never
# answers, and the forecast service's terms ask every program for a contact in its user agent.
#
# Also runs on its own (cmake -D... -P cmake/weather_settings.cmake), which is how the tests of
# the check call it.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

set(KORVEL_FORECAST_HOST "api.met.no" CACHE STRING "Host of the forecast service (MET Norway Locationforecast 2.0)")
set(KORVEL_GEOCODE_HOST "" CACHE STRING "Host of the maker's geocoding endpoint (/geocode) for the city search; empty: no city search")
set(KORVEL_CONTACT "" CACHE STRING "The maker's contact web address, sent in the user agent of the weather requests")

# Stops the configuration with the reason when a setting cannot go into a release.
function(korvel_weather_settings)
  # The contact goes into the user agent, a header of plain text, through a command-line
  # argument of curl, which takes no quote or control character (the process runner refuses
  # them).
  if(KORVEL_CONTACT MATCHES "[^ -~]" OR KORVEL_CONTACT MATCHES "\"")
    message(FATAL_ERROR "KORVEL_CONTACT must be printable ASCII without a double quote")
  endif()
  if(NOT KORVEL_RELEASE)
    return()
  endif()
  if(KORVEL_CONTACT STREQUAL "")
    message(FATAL_ERROR "a release build needs the maker's contact for the forecast service's terms: set KORVEL_CONTACT "
                        "(a web address or e-mail address)")
  endif()
  foreach(setting KORVEL_FORECAST_HOST KORVEL_GEOCODE_HOST)
    string(TOLOWER "${${setting}}" host)
    if(host MATCHES "(^|\\.)test\\.?$")
      message(FATAL_ERROR "${setting} is the test host ${${setting}}: a release build needs the maker's own "
                          "(or -D${setting}= for none)")
    endif()
  endforeach()
  if(KORVEL_FORECAST_HOST STREQUAL "")
    message(FATAL_ERROR "a release build needs the forecast host: set KORVEL_FORECAST_HOST")
  endif()
  if(KORVEL_GEOCODE_HOST STREQUAL "")
    message(STATUS "weather: no geocoding host in this build, so no city search")
  endif()
endfunction()

korvel_weather_settings()
if(CMAKE_SCRIPT_MODE_FILE)
  message(STATUS "weather settings accepted")
endif()
