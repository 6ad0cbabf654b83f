# The update feed's two root keys and its address are build settings. A test configuration
# trusts the test keys (from the fixed seeds in tools/feed_test_keys.h), so that the tests can
# sign feeds the program accepts; a release configuration must be given the maker's own keys
# and fails when one of them is a test key, since anyone can sign with those.
#
# Also runs on its own (cmake -D... -P cmake/update_keys.cmake), which is how the test of the
# check calls it.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

# The public halves of the test keys R1, R2, E, E2 and F, in that order.
set(KORVEL_TEST_PUBLIC_KEYS
  d04ab232742bb4ab3a1368bd4615e4e6d0224ab71a016baf8520a332c9778737
  a09aa5f47a6759802ff955f8dc2d2a14a5c99d23be97f864127ff9383455a4f0
  17cb79fb2b4120f2b1ec65e4198d6e08b28e813feb01e4a400839b85e18080ce
  d759793bbc13a2819a827c76adb6fba8a49aee007f49f2d0992d99b825ad2c48
  c6822637c7d310ec57627be00ba259d253749f4aaf644470cffbe53a35f73242)
set(KORVEL_DEFAULT_FEED_URL "https://updates.korvel.invalid/updates/v1.json")

option(KORVEL_RELEASE "A release build: needs the maker's update root keys and feed address" OFF)
set(KORVEL_UPDATE_ROOT_KEY_1 "" CACHE STRING
    "First update root key, 64 hex digits of an Ed25519 public key (empty: the test key, never in a release)")
set(KORVEL_UPDATE_ROOT_KEY_2 "" CACHE STRING
    "Second update root key, which alone endorses keys and signs revocations (empty: the test key)")
set(KORVEL_UPDATE_FEED_URL "${KORVEL_DEFAULT_FEED_URL}" CACHE STRING "Address of the update feed (https)")

# Sets KORVEL_ROOT_KEY_1_HEX, KORVEL_ROOT_KEY_2_HEX and KORVEL_FEED_URL, or stops the
# configuration with the reason.
function(korvel_update_settings)
  list(GET KORVEL_TEST_PUBLIC_KEYS 0 test_1)
  list(GET KORVEL_TEST_PUBLIC_KEYS 1 test_2)
  foreach(n 1 2)
    set(key "${KORVEL_UPDATE_ROOT_KEY_${n}}")
    if(key STREQUAL "")
      if(KORVEL_RELEASE)
        message(FATAL_ERROR "a release build needs the maker's update root keys: set KORVEL_UPDATE_ROOT_KEY_${n}")
      endif()
      set(key "${test_${n}}")
    endif()
    if(NOT key MATCHES "^[0-9a-fA-F]+$")
      message(FATAL_ERROR "KORVEL_UPDATE_ROOT_KEY_${n} must be 64 hexadecimal digits")
    endif()
    string(LENGTH "${key}" length)
    if(NOT length EQUAL 64)
      message(FATAL_ERROR "KORVEL_UPDATE_ROOT_KEY_${n} must be 64 hexadecimal digits, not ${length}")
    endif()
    string(TOLOWER "${key}" key)
    if(KORVEL_RELEASE AND key IN_LIST KORVEL_TEST_PUBLIC_KEYS)
      message(FATAL_ERROR "KORVEL_UPDATE_ROOT_KEY_${n} is a test key: a release build cannot carry a test key")
    endif()
    set(KORVEL_ROOT_KEY_${n}_HEX "${key}" PARENT_SCOPE)
  endforeach()
  if(NOT KORVEL_UPDATE_FEED_URL MATCHES "^https://[^/]+/")
    message(FATAL_ERROR "KORVEL_UPDATE_FEED_URL must be an https:// address")
  endif()
  if(KORVEL_RELEASE AND KORVEL_UPDATE_FEED_URL STREQUAL KORVEL_DEFAULT_FEED_URL)
    message(FATAL_ERROR "a release build needs the maker's feed address: set KORVEL_UPDATE_FEED_URL")
  endif()
  set(KORVEL_FEED_URL "${KORVEL_UPDATE_FEED_URL}" PARENT_SCOPE)
endfunction()

korvel_update_settings()
if(CMAKE_SCRIPT_MODE_FILE)
  message(STATUS "update settings accepted")
endif()
