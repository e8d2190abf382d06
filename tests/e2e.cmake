# SPDX-License-Identifier: BSD-2-Clause
# End-to-end tests: the built dovik binary on private Xvfb servers.
# Each test starts its own server, so they run side by side under ctest -j.

# The harness, shared by every end-to-end test program: one file for each concern (tests/e2e/harness.h lists them).
set(DOVIK_E2E_HARNESS_PARTS applet child_process counters files input outcome pixels process_state session
    waiting windows x_server)
list(TRANSFORM DOVIK_E2E_HARNESS_PARTS PREPEND ${CMAKE_SOURCE_DIR}/tests/e2e/harness/)
list(TRANSFORM DOVIK_E2E_HARNESS_PARTS APPEND .cpp)
add_library(dovik_e2e_harness STATIC ${DOVIK_E2E_HARNESS_PARTS})
target_include_directories(dovik_e2e_harness PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(dovik_e2e_harness PRIVATE DOVIK_BINARY="$<TARGET_FILE:dovik>")
target_link_libraries(dovik_e2e_harness PUBLIC dovik_build_flags dovik_test_flags X11::X11 GTest::gtest)
# Real pointer clicks need XTest; without it the harness sends synthetic presses.
if(TARGET X11::Xtst)
  target_compile_definitions(dovik_e2e_harness PRIVATE DOVIK_E2E_HAVE_XTEST=1)
  target_link_libraries(dovik_e2e_harness PUBLIC X11::Xtst)
else()
  message(STATUS "XTest not found (Debian: libxtst-dev): end-to-end clicks are synthetic")
endif()

# dovik_e2e_modes(name TIMEOUT seconds SPEED fast|slow [LABEL label] [RUN_SERIAL]):
# registers the tests of a GoogleTest program on the harness twice, one table
# of cases in two modes: as e2e.<Suite>.<Test> with the applet's 10 ms tick,
# and as e2e.wait.<Suite>.<Test> with -wait before every applet's own arguments.
function(dovik_e2e_modes name)
  cmake_parse_arguments(T "RUN_SERIAL" "TIMEOUT;SPEED;LABEL" "" ${ARGN})
  dovik_e2e_labels(labels SPEED ${T_SPEED} LABEL ${T_LABEL})
  set(properties TIMEOUT ${T_TIMEOUT})
  if(T_RUN_SERIAL)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name} TEST_PREFIX "e2e." NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30
                       TEST_LIST ${name}_tick_tests PROPERTIES ${properties})
  gtest_discover_tests(${name} TEST_PREFIX "e2e.wait." NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30
                       TEST_LIST ${name}_wait_tests PROPERTIES ${properties} ENVIRONMENT "DOVIK_E2E_MODE=-wait")
  dovik_label_tests(${name}_tick_tests ${labels})
  dovik_label_tests(${name}_wait_tests ${labels})
endfunction()

# dovik_e2e_test(name SPEED fast|slow SOURCES files...): a GoogleTest program
# on the harness, built after dovik and registered test by test in both modes.
function(dovik_e2e_test name)
  cmake_parse_arguments(T "" "SPEED" "SOURCES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE dovik_e2e_harness GTest::gtest_main)
  add_dependencies(${name} dovik)
  dovik_e2e_modes(${name} TIMEOUT 60 SPEED ${T_SPEED})
endfunction()

dovik_e2e_test(e2e_dock_test SPEED fast SOURCES
  ${CMAKE_SOURCE_DIR}/tests/e2e/properties_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/e2e/pixels_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/e2e/events_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/e2e/failures_test.cpp)

# The private server of every test, on its own: one mode is enough.
add_executable(e2e_x_server_test ${CMAKE_SOURCE_DIR}/tests/e2e/x_server_test.cpp)
target_link_libraries(e2e_x_server_test PRIVATE dovik_e2e_harness GTest::gtest_main)
gtest_discover_tests(e2e_x_server_test TEST_PREFIX "e2e." NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30
                     PROPERTIES TIMEOUT 60 LABELS e2e-fast)

# Start-up faults: closed or dead standard streams, screens the server lacks.
dovik_e2e_test(e2e_startup_faults_test SPEED fast SOURCES ${CMAKE_SOURCE_DIR}/tests/e2e/faults_startup_test.cpp)
# X resources, -xrm and -name: xrdb loads the resources into each test's server.
dovik_e2e_test(e2e_resources_test SPEED fast SOURCES ${CMAKE_SOURCE_DIR}/tests/e2e/resources_test.cpp)

# The tile drawn whole from the kept data against the tile the updates scrolled: the program's set-up and
# update steps in the test's own process, on a private Xvfb.
add_executable(redraw_test ${CMAKE_SOURCE_DIR}/tests/display/redraw_test.cpp)
target_link_libraries(redraw_test PRIVATE dovik_e2e_harness dovik_control dovik_display dovik_stats dovik_sampling
                      GTest::gtest_main)
gtest_discover_tests(redraw_test TEST_PREFIX "display." NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30
                     TEST_LIST redraw_tests PROPERTIES TIMEOUT 60)
dovik_label_tests(redraw_tests display e2e-fast)

# Start-up twice in one process, in both loop modes: the loop's records and the wait list reset between.
add_executable(restart_test ${CMAKE_SOURCE_DIR}/tests/control/restart_test.cpp)
target_link_libraries(restart_test PRIVATE dovik_e2e_harness dovik_control dovik_waiting GTest::gtest_main)
gtest_discover_tests(restart_test TEST_PREFIX "control." NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30
                     TEST_LIST restart_tests PROPERTIES TIMEOUT 60)
dovik_label_tests(restart_tests control e2e-fast)

# The waits where the ways the applet prefers are refused by a preload: the input signal, the epoll set, the signalfd.
# The preload is built without the sanitizers even in their build: a
# preloaded library that needs their runtime puts that runtime behind itself
# in the program's first libraries, and the runtime then refuses to start.
# It keeps the warnings, and calls nothing the sanitizers would check.
add_library(dovik_refusing_preload MODULE ${CMAKE_SOURCE_DIR}/tests/e2e/refusing_preload.cpp)
target_compile_options(dovik_refusing_preload PRIVATE ${DOVIK_WARNING_FLAGS})
target_link_libraries(dovik_refusing_preload PRIVATE ${CMAKE_DL_LIBS})
dovik_e2e_test(e2e_fallback_waits_test SPEED fast SOURCES ${CMAKE_SOURCE_DIR}/tests/e2e/fallback_waits_test.cpp)
target_compile_definitions(e2e_fallback_waits_test PRIVATE
                           DOVIK_REFUSING_PRELOAD="$<TARGET_FILE:dovik_refusing_preload>")
add_dependencies(e2e_fallback_waits_test dovik_refusing_preload)

# The counters of another machine: a real node exporter, and a server of the
# test's own that misbehaves as it is told.
if(DOVIK_HTTP)
  add_executable(remote_fault_server ${CMAKE_SOURCE_DIR}/tests/e2e/remote/fault_server.cpp)
  target_link_libraries(remote_fault_server PRIVATE dovik_build_flags)
  add_executable(e2e_remote_test ${CMAKE_SOURCE_DIR}/tests/e2e/remote_test.cpp)
  target_link_libraries(e2e_remote_test PRIVATE dovik_e2e_harness GTest::gtest_main)
  target_compile_definitions(e2e_remote_test PRIVATE DOVIK_FAULT_SERVER="$<TARGET_FILE:remote_fault_server>")
  add_dependencies(e2e_remote_test dovik remote_fault_server)
  dovik_e2e_modes(e2e_remote_test TIMEOUT 60 SPEED slow)
endif()
