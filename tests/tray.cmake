# SPDX-License-Identifier: BSD-2-Clause
# The -tray icon in real panels, each host in a HOME and on a session bus of the test's own.
# libXRes tells which client made each window: the icon must sit inside the tray's own windows.
if(TARGET X11::XRes)
  add_executable(e2e_tray_test ${CMAKE_SOURCE_DIR}/tests/e2e/tray_test.cpp)
  target_compile_definitions(e2e_tray_test PRIVATE DOVIK_TRAY_HOSTS_DIR="${CMAKE_SOURCE_DIR}/tests/e2e/tray_hosts")
  target_link_libraries(e2e_tray_test PRIVATE dovik_e2e_harness X11::XRes GTest::gtest_main)
  add_dependencies(e2e_tray_test dovik)
  # In both loop modes: with -wait the tray's events must wake the applet.
  dovik_e2e_modes(e2e_tray_test TIMEOUT 180 SPEED slow LABEL tray)
else()
  message(STATUS "libXRes not found (Debian: libxres-dev): the tray host tests are not built")
endif()
