# SPDX-License-Identifier: BSD-2-Clause
# The -sni icon on a private session bus, against a watcher of the test's own; built with the icon alone.
if(DOVIK_SNI)
  add_executable(sni_status_item_test ${CMAKE_SOURCE_DIR}/tests/sni/status_item_test.cpp
                 ${CMAKE_SOURCE_DIR}/tests/sni/private_bus.cpp)
  target_link_libraries(sni_status_item_test PRIVATE dovik_e2e_harness GTest::gtest_main PkgConfig::DBUS)
  add_dependencies(sni_status_item_test dovik)
  # In both loop modes: with -wait the bus must wake the applet.
  dovik_e2e_modes(sni_status_item_test TIMEOUT 60 SPEED fast LABEL sni)

  # Real panels, each with its own Xvfb, HOME and bus.
  add_executable(sni_hosts_test ${CMAKE_SOURCE_DIR}/tests/sni/hosts_test.cpp ${CMAKE_SOURCE_DIR}/tests/sni/private_bus.cpp
                 ${CMAKE_SOURCE_DIR}/tests/sni/idle_icon.cpp)
  target_compile_definitions(sni_hosts_test PRIVATE DOVIK_SNI_HOSTS_DIR="${CMAKE_SOURCE_DIR}/tests/sni/hosts")
  target_link_libraries(sni_hosts_test PRIVATE dovik_e2e_harness GTest::gtest_main PkgConfig::DBUS)
  add_dependencies(sni_hosts_test dovik)
  dovik_e2e_modes(sni_hosts_test TIMEOUT 180 SPEED slow LABEL sni)

  # Bars of a Wayland session with no X at all: waybar and swaybar on a headless sway, run as nobody.
  add_executable(sni_wayland_hosts_test ${CMAKE_SOURCE_DIR}/tests/sni/wayland_hosts_test.cpp
                 ${CMAKE_SOURCE_DIR}/tests/sni/private_bus.cpp ${CMAKE_SOURCE_DIR}/tests/sni/idle_icon.cpp)
  target_compile_definitions(sni_wayland_hosts_test PRIVATE DOVIK_SNI_HOSTS_DIR="${CMAKE_SOURCE_DIR}/tests/sni/hosts")
  target_link_libraries(sni_wayland_hosts_test PRIVATE dovik_e2e_harness GTest::gtest_main PkgConfig::DBUS)
  add_dependencies(sni_wayland_hosts_test dovik)
  dovik_e2e_modes(sni_wayland_hosts_test TIMEOUT 180 SPEED slow LABEL sni)

  # The two desktop shells, KDE's plasmashell and gnome-shell: far heavier
  # than the panels above, so they have a label of their own to be run apart.
  add_executable(sni_heavy_hosts_test ${CMAKE_SOURCE_DIR}/tests/sni/heavy_hosts_test.cpp
                 ${CMAKE_SOURCE_DIR}/tests/sni/private_bus.cpp ${CMAKE_SOURCE_DIR}/tests/sni/idle_icon.cpp)
  target_compile_definitions(sni_heavy_hosts_test PRIVATE DOVIK_SNI_HOSTS_DIR="${CMAKE_SOURCE_DIR}/tests/sni/hosts")
  target_link_libraries(sni_heavy_hosts_test PRIVATE dovik_e2e_harness GTest::gtest_main PkgConfig::DBUS)
  add_dependencies(sni_heavy_hosts_test dovik)
  dovik_e2e_modes(sni_heavy_hosts_test TIMEOUT 240 SPEED slow LABEL sni-heavy)
endif()
