# The crash-report endpoint comes from the build environment variable KORVEL_SENTRY_DSN and is
# checked here by the rule the program reads it with (src/reports/dsn.cpp): the service's form,
# a port of 1 to 65535, and http only for a loopback host (127.0.0.0/8, [::1], localhost),
# since a report says what went wrong on the user's computer. A build without it has no
# endpoint. The configure output says which of the two this build is, naming the host only.
#
# Also runs on its own (cmake -DKORVEL_SENTRY_DSN=... -P cmake/report_dsn.cmake), which is how
# the tests of the check call it.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

# Stops the configuration with the reason when the DSN is not one the program takes; sets
# KORVEL_DSN_HOST to its host otherwise.
function(korvel_check_dsn dsn)
  set(form "https://<key>@<host>[:<port>][/<path>]/<project number>")
  if(NOT dsn MATCHES "^(https?)://[A-Za-z0-9_-]+(:[A-Za-z0-9_-]+)?@([A-Za-z0-9.-]+|\\[[0-9A-Fa-f:.]+\\])(:([0-9]+))?(/[A-Za-z0-9._~-]+)*/[0-9]+$")
    message(FATAL_ERROR "KORVEL_SENTRY_DSN is not of the form ${form}")
  endif()
  set(scheme "${CMAKE_MATCH_1}")
  set(host "${CMAKE_MATCH_3}")
  set(port "${CMAKE_MATCH_5}")
  if(NOT port STREQUAL "")
    string(LENGTH "${port}" digits)
    if(digits GREATER 5 OR port LESS 1 OR port GREATER 65535)
      message(FATAL_ERROR "KORVEL_SENTRY_DSN has a port outside 1 to 65535")
    endif()
  endif()
  if(scheme STREQUAL "http")
    string(TOLOWER "${host}" lower)
    set(loopback OFF)
    if(lower STREQUAL "localhost" OR host STREQUAL "[::1]")
      set(loopback ON)
    elseif(host MATCHES "^127\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
      set(loopback ON)
      foreach(part ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3})
        string(LENGTH "${part}" digits)
        if(digits GREATER 3 OR part GREATER 255)
          set(loopback OFF)
        endif()
      endforeach()
    endif()
    if(NOT loopback)
      message(FATAL_ERROR "KORVEL_SENTRY_DSN uses http for ${host}: http is only for a loopback host "
                          "(127.0.0.0/8, [::1], localhost); any other host needs https")
    endif()
  endif()
  set(KORVEL_DSN_HOST "${host}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  korvel_check_dsn("${KORVEL_SENTRY_DSN}")
  message(STATUS "crash-report address accepted (${KORVEL_DSN_HOST})")
endif()
