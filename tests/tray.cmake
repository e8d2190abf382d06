# SPDX-License-Identifier: BSD-2-Clause
# The -tray icon in real panels, each host in a HOME and on a session bus of the test's own.
# libXRes tells which client made each window: the icon must sit inside the tray's own windows.
if(TARGET X11::XRes)
  add_executable(e2e_tray_test ${CMAKE_SOURCE_DIR}/tests/e2e/tray_test.cpp)
  target_compile_definitions(e2e_tray_test PRIVATE DOVIK_TRAY_HOSTS_DIR="${CMAKE_SOURCE_DIR}/tests/e2e/tray_hosts")
  target_link_libraries(e2e_tray_test PRIVATE dovik_e2e_harness X11::XRes GTest::gtest_main)
  add_dependencies(e2e_tray_test dovik)
  gtest_discover_tests(e2e_tray_test TEST_PREFIX "e2e." NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30
                       TEST_LIST e2e_tray_tests PROPERTIES TIMEOUT 180)
  dovik_label_tests(e2e_tray_tests tray e2e-slow)
else()
  message(STATUS "libXRes not found (Debian: libxres-dev): the tray host tests are not built")
endif()
