# SPDX-License-Identifier: BSD-2-Clause
# Fault tests of the built dovik: a moved wall clock, a dying X server, broken counter files, click bursts,
# a long run and a memcheck run. Label "faults"; the long run has the label "long" instead, to run it alone (ctest -L "^long$").
find_file(DOVIK_LIBFAKETIME libfaketime.so.1
          PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/faketime /usr/lib/faketime /usr/local/lib/faketime
          NO_DEFAULT_PATH)
if(NOT DOVIK_LIBFAKETIME)
  message(STATUS "libfaketime not found (Debian: faketime): the clock fault tests will fail")
endif()

add_library(dovik_faults_support STATIC ${CMAKE_SOURCE_DIR}/tests/e2e/faults_support.cpp)
target_link_libraries(dovik_faults_support PUBLIC dovik_e2e_harness GTest::gtest)
if(DOVIK_LIBFAKETIME)
  target_compile_definitions(dovik_faults_support PRIVATE DOVIK_LIBFAKETIME="${DOVIK_LIBFAKETIME}")
endif()
if(TARGET X11::XRes)
  target_compile_definitions(dovik_faults_support PRIVATE DOVIK_E2E_HAVE_XRES=1)
  target_link_libraries(dovik_faults_support PUBLIC X11::XRes)
else()
  message(STATUS "libXRes not found (Debian: libxres-dev): the long run can't count X resources")
endif()

# dovik_faults_test(name TIMEOUT seconds SPEED fast|slow LABEL label [RUN_SERIAL] [ONE_MODE]
# SOURCES files...): in both loop modes (dovik_e2e_modes), or with ONE_MODE
# once, as its own cases choose.
function(dovik_faults_test name)
  cmake_parse_arguments(T "RUN_SERIAL;ONE_MODE" "TIMEOUT;SPEED;LABEL" "SOURCES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE dovik_faults_support GTest::gtest_main)
  add_dependencies(${name} dovik)
  set(serial)
  if(T_RUN_SERIAL)
    set(serial RUN_SERIAL TRUE)
  endif()
  if(T_ONE_MODE)
    dovik_e2e_labels(labels SPEED ${T_SPEED} LABEL ${T_LABEL})
    gtest_discover_tests(${name} TEST_PREFIX "e2e." NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30
                         TEST_LIST ${name}_tests PROPERTIES TIMEOUT ${T_TIMEOUT} ${serial})
    dovik_label_tests(${name}_tests ${labels})
  elseif(T_RUN_SERIAL)
    dovik_e2e_modes(${name} TIMEOUT ${T_TIMEOUT} SPEED ${T_SPEED} LABEL ${T_LABEL} RUN_SERIAL)
  else()
    dovik_e2e_modes(${name} TIMEOUT ${T_TIMEOUT} SPEED ${T_SPEED} LABEL ${T_LABEL})
  endif()
endfunction()

dovik_faults_test(e2e_faults_test TIMEOUT 240 SPEED slow LABEL faults
                  SOURCES ${CMAKE_SOURCE_DIR}/tests/e2e/faults_test.cpp)
# Counter files that never end or are no file, at start and under the running applet.
dovik_faults_test(e2e_faults_counter_file_test TIMEOUT 120 SPEED fast LABEL faults
                  SOURCES ${CMAKE_SOURCE_DIR}/tests/e2e/faults_counter_file_test.cpp)
# The click command: its shapes, what it inherits, a command per button.
dovik_faults_test(e2e_click_command_test TIMEOUT 120 SPEED fast LABEL faults
                  SOURCES ${CMAKE_SOURCE_DIR}/tests/e2e/click_command_test.cpp)
# 200 clicks a second for ten seconds against the update cadence: alone, since
# tests running beside it would take the time it measures. Each click waits for
# the server, so on a machine loaded past its cores, in the sanitizer build,
# the 2000 clicks took 64 s and once more than 120: the bound leaves room.
dovik_faults_test(e2e_click_burst_test TIMEOUT 300 SPEED slow LABEL faults RUN_SERIAL
                  SOURCES ${CMAKE_SOURCE_DIR}/tests/e2e/click_burst_test.cpp)
# About 20 s; in the sanitizer build too, where it compares everything but the RSS.
# Its table has a row for each loop mode, each with as many updates as fit.
dovik_faults_test(e2e_faults_long_run_test TIMEOUT 300 SPEED slow LABEL long ONE_MODE
                  SOURCES ${CMAKE_SOURCE_DIR}/tests/e2e/faults_long_run_test.cpp)
# Four applets on a counter file rewritten in place every 3 ms, for 20 s in each loop mode.
dovik_faults_test(e2e_faults_rewriter_test TIMEOUT 120 SPEED slow LABEL faults ONE_MODE
                  SOURCES ${CMAKE_SOURCE_DIR}/tests/e2e/faults_rewriter_test.cpp)
if(DOVIK_SANITIZE)
  target_compile_definitions(e2e_faults_rewriter_test PRIVATE DOVIK_E2E_SANITIZED=1)
  target_compile_definitions(e2e_faults_long_run_test PRIVATE DOVIK_E2E_SANITIZED=1)
  target_compile_definitions(e2e_click_burst_test PRIVATE DOVIK_E2E_SANITIZED=1)
endif()

# valgrind can't run a binary built with AddressSanitizer.
if(NOT DOVIK_SANITIZE)
  dovik_faults_test(e2e_faults_memcheck_test TIMEOUT 180 SPEED slow LABEL faults
                    SOURCES ${CMAKE_SOURCE_DIR}/tests/e2e/faults_memcheck_test.cpp)
endif()
