# Helpers of the top-level build: source collection by platform, header-only dependencies,
# GoogleTest, one test exe per subsystem folder, and the benchmarks.

# The Windows system libraries korvel.exe and its tests link. Those among the system's known
# libraries (KnownDLLs, which the loader takes from System32 whatever lies beside the program)
# are imported as usual; every other one is delay-loaded: looked up at its first call, once the
# program has limited library searches to System32, so that no file of its name in the
# program's folder (a Downloads folder) is loaded in its place.
set(KORVEL_WIN_LIBS user32 gdi32 shell32 ole32 oleaut32 uuid comdlg32 advapi32 shlwapi ws2_32)
set(KORVEL_WIN_DELAYED_LIBS comctl32 dwmapi d3d11 dxgi d2d1 dcomp winmm version wtsapi32 powrprof winhttp bcrypt)

# The delay-import library of each system library named: its functions, read from the
# toolchain's import library into a .def file, which dlltool turns into a library that loads
# the DLL at the first call (through mingw-w64's __delayLoadHelper2). A variable cannot be
# delay-loaded, so a program that imports one from these fails to link. `out` gets the
# libraries, the target `target` makes them.
function(korvel_delay_import_libs out target)
  set(dir ${CMAKE_BINARY_DIR}/delay-imports)
  set(libs)
  foreach(name ${ARGN})
    find_library(KORVEL_IMPORT_LIB_${name} NAMES ${name} REQUIRED NO_CACHE)
    set(lib ${dir}/lib${name}_delayed.a)
    add_custom_command(OUTPUT ${lib}
      COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DDLLTOOL=${CMAKE_DLLTOOL} -DIMPORT_LIB=${KORVEL_IMPORT_LIB_${name}}
              -DOUT=${lib} -P ${CMAKE_SOURCE_DIR}/cmake/delay_import_lib.cmake
      DEPENDS ${KORVEL_IMPORT_LIB_${name}} ${CMAKE_SOURCE_DIR}/cmake/delay_import_lib.cmake
      VERBATIM)
    list(APPEND libs ${lib})
  endforeach()
  add_custom_target(${target} DEPENDS ${libs})
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

# Fails the build of the program `target` when its file imports statically a library that is
# not among the system's known ones (cmake/static_imports_check.cmake), and so would be loaded
# from the program's folder first.
function(korvel_check_static_imports target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DEXE=$<TARGET_FILE:${target}>
            -P ${CMAKE_SOURCE_DIR}/cmake/static_imports_check.cmake
    VERBATIM)
endfunction()

# Files ending _win.cpp are Windows-only, files ending _posix.cpp are for the native build.
function(korvel_filter_platform var)
  set(files ${${var}})
  if(WIN32)
    list(FILTER files EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER files EXCLUDE REGEX "_win\\.cpp$")
  endif()
  set(${var} ${files} PARENT_SCOPE)
endfunction()

# src/core/version.cpp is left out: korvel_add_version builds it on its own.
function(korvel_collect_sources out)
  set(all)
  foreach(dir ${ARGN})
    file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp)
    list(APPEND all ${files})
  endforeach()
  korvel_filter_platform(all)
  list(FILTER all EXCLUDE REGEX "/src/core/version\\.cpp$")
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# The folders of src/, lowest first, and the folders each one's files may include and call: the
# build holds them to it. Each folder is a library korvel_<folder> that links exactly these, and
# its one include folder (korvel_layer_root) holds a link to its own folder alone, so an include
# of "<folder>/..." resolves only in a target that links korvel_<folder>.
set(KORVEL_LAYERS core draw tree sim scene render reports update weather ui shell)
set(KORVEL_LAYER_DEPS_core)
set(KORVEL_LAYER_DEPS_draw core)
set(KORVEL_LAYER_DEPS_tree core draw)
set(KORVEL_LAYER_DEPS_sim core draw tree)
set(KORVEL_LAYER_DEPS_scene core draw sim tree)
set(KORVEL_LAYER_DEPS_render core draw)
set(KORVEL_LAYER_DEPS_reports core)
set(KORVEL_LAYER_DEPS_update core reports)
set(KORVEL_LAYER_DEPS_weather core)
set(KORVEL_LAYER_DEPS_ui core draw render reports tree update weather)
set(KORVEL_LAYER_DEPS_shell core draw render reports scene sim tree ui update weather)

# The include folder of src/<dir>: build/.../layers/<dir>/, holding only the link <dir> -> src/<dir>.
function(korvel_layer_root out dir)
  set(root ${CMAKE_BINARY_DIR}/layers/${dir})
  if(NOT IS_SYMLINK ${root}/${dir})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${dir} ${root}/${dir} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# The library korvel_<dir> of src/<dir> (main_win.cpp is the exe's own), on the folders it may
# stand on. {fmt} and nlohmann-json come with core, which every folder links.
function(korvel_add_layer dir)
  korvel_collect_sources(sources ${dir})
  list(FILTER sources EXCLUDE REGEX "/main_win\\.cpp$")
  korvel_layer_root(root ${dir})
  add_library(korvel_${dir} STATIC ${sources})
  target_include_directories(korvel_${dir} PUBLIC ${root})
  foreach(dep ${KORVEL_LAYER_DEPS_${dir}})
    target_link_libraries(korvel_${dir} PUBLIC korvel_${dep})
  endforeach()
endfunction()

# The program's version has one home, project() in CMakeLists.txt. The code reads it from the
# one small object of src/core/version.cpp, which the library does not hold: a library of that
# object (named `name`) comes with the library, and an exe of another version lists its own
# version object among its sources, so the linker never takes the library's from its archive.
function(korvel_add_version name version)
  add_library(${name} STATIC ${CMAKE_SOURCE_DIR}/src/core/version.cpp)
  korvel_layer_root(core_root core)
  target_include_directories(${name} PRIVATE ${core_root})
  target_compile_definitions(${name} PRIVATE KORVEL_VERSION="${version}")
endfunction()

# The four numbers of a version resource or a manifest from the program's "major.minor.patch"
# (the fourth is 0): into <prefix>_NUMBERS ("1,2,3,0") and <prefix>_NUMBERS_DOTTED ("1.2.3.0").
# The code compares versions of three numbers, so a fourth in project() is refused.
function(korvel_version_numbers prefix version)
  if(NOT version MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
    message(FATAL_ERROR "the program version '${version}' is not major.minor.patch")
  endif()
  string(REPLACE "." ";" parts "${version}")
  foreach(part ${parts})
    if(part GREATER 65535)
      message(FATAL_ERROR "the program version '${version}' has a number above 65535, which a version resource cannot hold")
    endif()
  endforeach()
  list(APPEND parts 0)
  list(JOIN parts "," numbers)
  list(JOIN parts "." dotted)
  set(${prefix}_NUMBERS "${numbers}" PARENT_SCOPE)
  set(${prefix}_NUMBERS_DOTTED "${dotted}" PARENT_SCOPE)
endfunction()

# The version resource of an exe at the version (assets/version.rc.in), written into the build
# tree; `out` names the file.
function(korvel_version_resource out version)
  korvel_version_numbers(KORVEL_VERSION ${version})
  set(KORVEL_VERSION_TEXT "${version}")
  set(file ${CMAKE_BINARY_DIR}/generated/version-${version}/version.rc)
  configure_file(${CMAKE_SOURCE_DIR}/assets/version.rc.in ${file} @ONLY)
  set(${out} ${file} PARENT_SCOPE)
endfunction()

# Moves the exe's debug information into <name>.debug beside it and strips the exe, which
# keeps a debug link to that file (its name and a checksum of its bytes, so a debugger takes
# no other build's symbols). The exe stays small and loads fast, and a crash report's address
# less its module's base still finds its line in the build's symbols (README, "Crash reports").
function(korvel_split_debug_info target)
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "no objcopy for the target found: it splits the debug information off ${target}")
  endif()
  set(exe $<TARGET_FILE:${target}>)
  set(debug $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.debug)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${exe} ${debug}
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${debug} ${exe}
    VERBATIM)
endfunction()

# The program's link, for korvel.exe and its test twin at the next version: it starts at
# korvel_entry (main_win.cpp), which limits library searches to System32 before the run time
# starts; its debug information goes beside it and its static imports are checked.
function(korvel_program target)
  target_link_libraries(${target} PRIVATE korvel_lib)
  target_link_options(${target} PRIVATE -Wl,-e,korvel_entry)
  korvel_split_debug_info(${target})
  korvel_check_static_imports(${target})
endfunction()

# {fmt} and nlohmann-json are Debian's headers. The cross compiler must not see the rest of
# /usr/include, so each one is linked into a folder of its own in the build tree.
macro(korvel_header_only_deps)
  set(KORVEL_THIRDPARTY_INCLUDE ${CMAKE_BINARY_DIR}/thirdparty)
  file(MAKE_DIRECTORY ${KORVEL_THIRDPARTY_INCLUDE})
  foreach(dep fmt nlohmann)
    if(NOT EXISTS /usr/include/${dep})
      message(FATAL_ERROR "/usr/include/${dep} is missing: run scripts/setup")
    endif()
    if(NOT EXISTS ${KORVEL_THIRDPARTY_INCLUDE}/${dep})
      file(CREATE_LINK /usr/include/${dep} ${KORVEL_THIRDPARTY_INCLUDE}/${dep} SYMBOLIC)
    endif()
  endforeach()

  add_library(korvel_sodium INTERFACE)
  if(WIN32)
    if(KORVEL_SODIUM_PREFIX AND EXISTS ${KORVEL_SODIUM_PREFIX}/lib/libsodium.a)
      target_include_directories(korvel_sodium INTERFACE ${KORVEL_SODIUM_PREFIX}/include)
      target_link_libraries(korvel_sodium INTERFACE ${KORVEL_SODIUM_PREFIX}/lib/libsodium.a)
      target_compile_definitions(korvel_sodium INTERFACE SODIUM_STATIC KORVEL_HAVE_SODIUM)
    else()
      message(WARNING "libsodium for Windows not found under '${KORVEL_SODIUM_PREFIX}': run scripts/setup")
    endif()
  else()
    find_library(KORVEL_SODIUM_LIB sodium)
    if(KORVEL_SODIUM_LIB)
      target_link_libraries(korvel_sodium INTERFACE ${KORVEL_SODIUM_LIB})
      target_compile_definitions(korvel_sodium INTERFACE KORVEL_HAVE_SODIUM)
    endif()
  endif()
endmacro()

macro(korvel_add_gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest's own sources are not held to our warning set.
  foreach(t gtest gtest_main gmock gmock_main)
    if(TARGET ${t})
      target_compile_options(${t} PRIVATE -w)
    endif()
  endforeach()
endmacro()

# Files that every Windows test prefix gets in drive_c/windows/system32 (a fake curl.exe...):
# the build copies the target's file into prefix-system32/ under the given name, and
# scripts/wine-test copies that folder into each test exe's prefix before the exe starts.
# Every test exe depends on these targets, so a test never runs with a stale copy.
function(korvel_add_prefix_system32_file target name)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/prefix-system32
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${CMAKE_BINARY_DIR}/prefix-system32/${name})
  set_property(GLOBAL APPEND PROPERTY KORVEL_PREFIX_SYSTEM32_TARGETS ${target})
endfunction()

# tests/system32/<name>.cpp becomes <name>.exe in every Windows test prefix's system32: the
# stand-ins for system programs the tests must not reach for real.
function(korvel_add_system32_stand_ins)
  if(NOT WIN32)
    return()
  endif()
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/system32/*.cpp)
  foreach(f ${files})
    get_filename_component(name ${f} NAME_WE)
    add_executable(system32_${name} ${f})
    target_link_libraries(system32_${name} PRIVATE korvel_lib)
    korvel_add_prefix_system32_file(system32_${name} ${name}.exe)
  endforeach()
endfunction()

# tests/<subsystem>/*.cpp becomes one exe test_<subsystem> and one CTest entry, so a whole
# suite runs in one process (one Wine start in the Windows build). tests/support holds the
# fixtures every suite may use, built once as the library korvel_test_support. Under Wine
# each test exe runs through scripts/wine-test, on a display and in a prefix of its own, so no
# two exes share windows, input or registry.
# The suites that take longest, longest first: under Wine those that start korvel.exe again
# and again, natively the simulation's.
set(KORVEL_LONGEST_SUITES shell update settings_win sim wizard_win)

function(korvel_add_test_suites)
  korvel_add_system32_stand_ins()
  get_property(stand_ins GLOBAL PROPERTY KORVEL_PREFIX_SYSTEM32_TARGETS)
  korvel_add_test_helpers()
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
  korvel_filter_platform(support)
  add_library(korvel_test_support STATIC ${support})
  target_include_directories(korvel_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(korvel_test_support PUBLIC KORVEL_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  target_link_libraries(korvel_test_support PUBLIC korvel_lib GTest::gmock GTest::gtest)
  # GoogleTest's headers are the largest part of every test file; they are compiled once, here,
  # and every test exe takes them from this library (same flags, so the same header state).
  target_precompile_headers(korvel_test_support PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  file(GLOB dirs LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/tests/*)
  foreach(dir ${dirs})
    get_filename_component(name ${dir} NAME)
    if(NOT IS_DIRECTORY ${dir} OR name STREQUAL "support" OR name STREQUAL "data" OR name STREQUAL "system32"
       OR name STREQUAL "helpers" OR name STREQUAL "layers")
      continue()
    endif()
    file(GLOB files CONFIGURE_DEPENDS ${dir}/*.cpp)
    korvel_filter_platform(files)
    if(NOT files)
      continue()
    endif()
    add_executable(test_${name} ${files})
    target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tools)
    target_link_libraries(test_${name} PRIVATE korvel_test_support GTest::gtest_main)
    target_precompile_headers(test_${name} REUSE_FROM korvel_test_support)
    if(KORVEL_TEST_HELPERS)
      add_dependencies(test_${name} ${KORVEL_TEST_HELPERS})
    endif()
    if(WIN32)
      if(stand_ins)
        add_dependencies(test_${name} ${stand_ins})
      endif()
      add_test(NAME ${name} COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/wine-test $<TARGET_FILE:test_${name}> --gtest_brief=1)
    else()
      target_link_libraries(test_${name} PRIVATE OpenSSL::SSL OpenSSL::Crypto)
      add_test(NAME ${name} COMMAND test_${name} --gtest_brief=1)
    endif()
    # Only a hung exe reaches the limit: the longest suite (shell under Wine) takes about 4
    # minutes on a machine busy with other builds, three times that on a slower one.
    set_tests_properties(${name} PROPERTIES TIMEOUT 1800)
    # The longest suites start first, so that a machine with few cores does not end on one of
    # them running alone (CTest runs a fresh build's tests in the order of their cost).
    list(FIND KORVEL_LONGEST_SUITES ${name} rank)
    if(rank GREATER -1)
      math(EXPR cost "100 - ${rank}")
      set_tests_properties(${name} PROPERTIES COST ${cost})
    endif()
  endforeach()
endfunction()

# tests/helpers/<name>.cpp: small programs the tests start (each one file, standard library and
# system calls only), built beside the test exes as <name> without any _win or _posix suffix.
# The native tests' HTTPS server needs OpenSSL.
macro(korvel_add_test_helpers)
  if(NOT WIN32)
    find_package(OpenSSL REQUIRED)
  endif()
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/helpers/*.cpp)
  korvel_filter_platform(helpers)
  set(KORVEL_TEST_HELPERS)
  foreach(f ${helpers})
    get_filename_component(base ${f} NAME_WE)
    string(REGEX REPLACE "_(win|posix)$" "" base ${base})
    add_executable(helper_${base} ${f})
    set_target_properties(helper_${base} PROPERTIES OUTPUT_NAME ${base})
    list(APPEND KORVEL_TEST_HELPERS helper_${base})
  endforeach()
endmacro()

function(korvel_add_benchmarks)
  find_package(benchmark REQUIRED)
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
  foreach(f ${files})
    get_filename_component(name ${f} NAME_WE)
    add_executable(bench_${name} ${f})
    target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tools)
    target_link_libraries(bench_${name} PRIVATE korvel_lib benchmark::benchmark)
    target_compile_definitions(bench_${name} PRIVATE KORVEL_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  endforeach()
endfunction()

# The crash-report endpoint comes from the build environment variable KORVEL_SENTRY_DSN,
# checked by cmake/report_dsn.cmake; a build without it has no endpoint. The header written here
# tells the shell's start-up the address and whether the build has tests; only a build with
# tests lets KORVEL_TEST_DSN name a loopback endpoint at run time (src/shell/report_endpoint.h).
include(${CMAKE_CURRENT_LIST_DIR}/report_dsn.cmake)
function(korvel_reports_config target)
  set(dsn "$ENV{KORVEL_SENTRY_DSN}")
  if(dsn STREQUAL "")
    message(STATUS "crash reports: no address built in (KORVEL_SENTRY_DSN is not set): this build sends none")
  else()
    korvel_check_dsn("${dsn}")
    message(STATUS "crash reports: the address built in sends to ${KORVEL_DSN_HOST}")
  endif()
  set(KORVEL_DSN_VALUE "${dsn}")
  if(KORVEL_TESTS)
    set(KORVEL_TESTS_VALUE true)
  else()
    set(KORVEL_TESTS_VALUE false)
  endif()
  configure_file(${CMAKE_SOURCE_DIR}/cmake/built_in_dsn.h.in ${CMAKE_BINARY_DIR}/generated/shell/built_in_dsn.h @ONLY)
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated)
endfunction()

# fuzz/<target>.cpp becomes the libFuzzer exe fuzz_<target>; its seeds are in fuzz/seeds/<target>/.
# The targets link the libraries of the portable folders that read outside input (feeds,
# answers, reports) and what they stand on, which CMakeLists.txt makes before the fuzz preset's
# early end; the drawing and shell folders are left out, which keeps the build short
# and within what Debian's clang compiles (it lacks std::source_location).
function(korvel_add_fuzzers)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "the fuzz targets need clang (use the fuzz preset)")
  endif()
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
  foreach(f ${files})
    get_filename_component(name ${f} NAME_WE)
    add_executable(fuzz_${name} ${f})
    target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_SOURCE_DIR}/tools)
    target_link_libraries(fuzz_${name} PRIVATE korvel_core korvel_reports korvel_update korvel_weather)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  endforeach()
endfunction()

# The update-feed vector generator (tools/) and a test that the committed vectors are what it
# writes now: the tests read tests/data/feed_vectors.json, natively and under Wine.
function(korvel_add_feed_vectors)
  add_executable(feed_vectors ${CMAKE_SOURCE_DIR}/tools/feed_vectors.cpp)
  target_include_directories(feed_vectors PRIVATE ${CMAKE_SOURCE_DIR}/tools ${KORVEL_THIRDPARTY_INCLUDE})
  target_link_libraries(feed_vectors PRIVATE korvel_sodium)
  add_test(NAME feed_vectors_current
           COMMAND ${CMAKE_COMMAND} -DGENERATOR=$<TARGET_FILE:feed_vectors>
                   -DCOMMITTED=${CMAKE_SOURCE_DIR}/tests/data/feed_vectors.json
                   -DOUTPUT=${CMAKE_BINARY_DIR}/feed_vectors.json -P ${CMAKE_SOURCE_DIR}/cmake/feed_vectors_check.cmake)
  # A release configuration refuses the test keys; the check runs as a script, so no second
  # configuration of the whole tree is needed to show it.
  list(GET KORVEL_TEST_PUBLIC_KEYS 0 test_key)
  set(maker_key 1111111111111111111111111111111111111111111111111111111111111111)
  add_test(NAME release_refuses_test_keys
           COMMAND ${CMAKE_COMMAND} -DKORVEL_RELEASE=ON -DKORVEL_UPDATE_ROOT_KEY_1=${maker_key}
                   -DKORVEL_UPDATE_ROOT_KEY_2=${test_key} -DKORVEL_UPDATE_FEED_URL=https://example.invalid/updates/v1.json
                   -P ${CMAKE_SOURCE_DIR}/cmake/update_keys.cmake)
  set_tests_properties(release_refuses_test_keys PROPERTIES
                       PASS_REGULAR_EXPRESSION "KORVEL_UPDATE_ROOT_KEY_2 is a test key")
  add_test(NAME release_needs_root_keys
           COMMAND ${CMAKE_COMMAND} -DKORVEL_RELEASE=ON -P ${CMAKE_SOURCE_DIR}/cmake/update_keys.cmake)
  set_tests_properties(release_needs_root_keys PROPERTIES
                       PASS_REGULAR_EXPRESSION "needs the maker's update root keys")
  add_test(NAME release_takes_maker_keys
           COMMAND ${CMAKE_COMMAND} -DKORVEL_RELEASE=ON -DKORVEL_UPDATE_ROOT_KEY_1=${maker_key}
                   -DKORVEL_UPDATE_ROOT_KEY_2=${maker_key} -DKORVEL_UPDATE_FEED_URL=https://example.invalid/updates/v1.json
                   -P ${CMAKE_SOURCE_DIR}/cmake/update_keys.cmake)
  set_tests_properties(release_takes_maker_keys PROPERTIES PASS_REGULAR_EXPRESSION "update settings accepted")
endfunction()

# The folders' include rules (KORVEL_LAYERS), shown by building tests/layers/probe.cpp with the
# include folders of one folder library and one header named: a header of a folder it may not
# stand on must stop the compiler, one it may must build. The probes are built only by their
# tests, one at a time (each runs the build tool in this tree). A case is: name, the folder,
# the header, refused or builds.
function(korvel_add_layer_probes)
  set(cases
    "core_cannot_include_sim|core|sim/sim.h|refused"
    "render_cannot_include_tree|render|tree/tree.h|refused"
    "weather_cannot_include_reports|weather|reports/reports.h|refused"
    "reports_cannot_include_update|reports|update/feed.h|refused"
    "ui_cannot_include_shell|ui|shell/pause.h|refused"
    "scene_includes_sim|scene|sim/sim.h|builds"
    "update_includes_reports|update|reports/reports.h|builds")
  foreach(c ${cases})
    string(REPLACE "|" ";" parts "${c}")
    list(POP_FRONT parts name dir header outcome)
    add_library(layer_probe_${name} OBJECT EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tests/layers/probe.cpp)
    target_compile_definitions(layer_probe_${name} PRIVATE KORVEL_PROBE_HEADER="${header}")
    target_link_libraries(layer_probe_${name} PRIVATE korvel_${dir})
    add_test(NAME layers_${name} COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target layer_probe_${name})
    set_tests_properties(layers_${name} PROPERTIES RESOURCE_LOCK layer_probes)
    if(outcome STREQUAL "refused")
      string(REPLACE "." "\\." pattern "${header}")
      set_tests_properties(layers_${name} PROPERTIES PASS_REGULAR_EXPRESSION "${pattern}: No such file or directory")
    endif()
  endforeach()
  add_test(NAME layers_includes_name_their_folder
           COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/layer_includes_check.cmake)
endfunction()

# The configure step's checks of the release settings and of the crash-report address, each
# run as a script with one set of settings, so no second configuration of the whole tree is
# needed to show them. A case is: name, the expected output, then the script's -D settings.
function(korvel_add_configure_checks)
  set(maker "-DKORVEL_RELEASE=ON|-DKORVEL_CONTACT=https://korvel.example/contact")
  set(cases
    "release_needs_contact|needs the maker's contact|-DKORVEL_RELEASE=ON"
    "release_refuses_test_geocode_host|KORVEL_GEOCODE_HOST is the test host geocode.korvel.test|${maker}|-DKORVEL_GEOCODE_HOST=geocode.korvel.test"
    "release_refuses_test_forecast_host|KORVEL_FORECAST_HOST is the test host|${maker}|-DKORVEL_FORECAST_HOST=Forecast.TEST"
    "release_takes_maker_weather|weather settings accepted|${maker}|-DKORVEL_GEOCODE_HOST=geocode.korvel.example"
    "release_without_city_search|no city search|${maker}"
    "contact_refuses_a_quote|printable ASCII without a double quote|-DKORVEL_CONTACT=a\"b")
  foreach(c ${cases})
    string(REPLACE "|" ";" parts "${c}")
    list(POP_FRONT parts name expected)
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} ${parts} -P ${CMAKE_SOURCE_DIR}/cmake/weather_settings.cmake)
    set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION "${expected}")
  endforeach()
  set(dsns
    "dsn_takes_https|accepted \\(o1.ingest.example.com\\)|https://0123456789abcdef0123456789abcdef@o1.ingest.example.com/4501234"
    "dsn_takes_http_to_loopback|accepted \\(127.0.0.1\\)|http://public@127.0.0.1:18931/42"
    "dsn_takes_http_to_localhost|accepted \\(LocalHost\\)|http://public@LocalHost/42"
    "dsn_takes_http_to_ipv6_loopback|accepted \\(\\[::1\\]\\)|http://public@[::1]:9000/42"
    "dsn_refuses_http_elsewhere|uses http for|http://0123456789abcdef0123456789abcdef@o1.ingest.example.com/4501234"
    "dsn_refuses_http_near_loopback|uses http for|http://public@127.0.0.256/42"
    "dsn_refuses_http_to_a_loopback_like_name|uses http for|http://public@127.0.0.1.example.com/42"
    "dsn_refuses_another_form|is not of the form|https://o1.ingest.example.com/4501234"
    "dsn_refuses_port_zero|port outside 1 to 65535|https://k@h:0/1")
  foreach(c ${dsns})
    string(REPLACE "|" ";" parts "${c}")
    list(POP_FRONT parts name expected dsn)
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -DKORVEL_SENTRY_DSN=${dsn} -P ${CMAKE_SOURCE_DIR}/cmake/report_dsn.cmake)
    set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION "${expected}")
  endforeach()
endfunction()
