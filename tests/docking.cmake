# SPDX-License-Identifier: BSD-2-Clause
# Docking under real window managers, and a set-group-ID copy that gives its group up at the first click.
# These files may be read before e2e.cmake: the harness target is only named here, so the order does not matter.
# Docking starts real window managers: slow. The privilege drop is quick.
set(speed_docking e2e-slow)
set(speed_privilege e2e-fast)
foreach(area docking privilege)
  add_executable(e2e_${area}_test ${CMAKE_SOURCE_DIR}/tests/e2e/${area}_test.cpp)
  target_link_libraries(e2e_${area}_test PRIVATE dovik_e2e_harness GTest::gtest_main)
  add_dependencies(e2e_${area}_test dovik)
  # A window manager's first start in a fresh HOME takes a few seconds.
  gtest_discover_tests(e2e_${area}_test TEST_PREFIX "e2e." NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30
                       PROPERTIES TIMEOUT 120 LABELS ${speed_${area}})
endforeach()
