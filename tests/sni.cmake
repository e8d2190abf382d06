# SPDX-License-Identifier: BSD-2-Clause
# The -sni icon on a private session bus, against a watcher of the test's own; built with the icon alone.
if(DOVIK_SNI)
  add_executable(sni_status_item_test ${CMAKE_SOURCE_DIR}/tests/sni/status_item_test.cpp
                 ${CMAKE_SOURCE_DIR}/tests/sni/private_bus.cpp)
  target_link_libraries(sni_status_item_test PRIVATE dovik_e2e_harness GTest::gtest_main PkgConfig::DBUS)
  add_dependencies(sni_status_item_test dovik)
  # In both loop modes: with -wait the bus must wake the applet.
  dovik_e2e_modes(sni_status_item_test TIMEOUT 60 SPEED fast LABEL sni)

  # dovik_sni_host_test(name source): a test program of the icon in real
  # panels, with the private bus, the idle icon's picture and the panels'
  # config files.
  function(dovik_sni_host_test name source)
    add_executable(${name} ${CMAKE_SOURCE_DIR}/tests/sni/${source} ${CMAKE_SOURCE_DIR}/tests/sni/private_bus.cpp
                   ${CMAKE_SOURCE_DIR}/tests/sni/idle_icon.cpp)
    target_compile_definitions(${name} PRIVATE DOVIK_SNI_HOSTS_DIR="${CMAKE_SOURCE_DIR}/tests/sni/hosts")
    target_link_libraries(${name} PRIVATE dovik_e2e_harness GTest::gtest_main PkgConfig::DBUS)
    add_dependencies(${name} dovik)
  endfunction()

  # Real panels, each with its own Xvfb, HOME and bus.
  dovik_sni_host_test(sni_hosts_test hosts_test.cpp)
  dovik_e2e_modes(sni_hosts_test TIMEOUT 180 SPEED slow LABEL sni)

  # Bars of a Wayland session with no X at all: waybar and swaybar on a headless sway, run as nobody.
  dovik_sni_host_test(sni_wayland_hosts_test wayland_hosts_test.cpp)

  # The click tests need a pointer on sway's seat, which has none: a small
  # client of sway's virtual-pointer protocol, where libwayland-client is found.
  pkg_check_modules(WAYLAND_CLIENT IMPORTED_TARGET wayland-client)
  find_program(WAYLAND_SCANNER wayland-scanner)
  if(WAYLAND_CLIENT_FOUND AND WAYLAND_SCANNER)
    enable_language(C)
    set(pointer_xml ${CMAKE_SOURCE_DIR}/tests/sni/pointer/virtual-pointer.xml)
    set(pointer_glue ${CMAKE_CURRENT_BINARY_DIR}/virtual-pointer-protocol.c)
    set(pointer_header ${CMAKE_CURRENT_BINARY_DIR}/virtual-pointer-client.h)
    add_custom_command(OUTPUT ${pointer_glue} ${pointer_header}
                       COMMAND ${WAYLAND_SCANNER} private-code ${pointer_xml} ${pointer_glue}
                       COMMAND ${WAYLAND_SCANNER} client-header ${pointer_xml} ${pointer_header}
                       DEPENDS ${pointer_xml})
    add_executable(sni_virtual_pointer ${CMAKE_SOURCE_DIR}/tests/sni/pointer/virtual_pointer.c ${pointer_glue})
    target_include_directories(sni_virtual_pointer PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
    target_link_libraries(sni_virtual_pointer PRIVATE PkgConfig::WAYLAND_CLIENT)
    add_dependencies(sni_wayland_hosts_test sni_virtual_pointer)
    target_compile_definitions(sni_wayland_hosts_test PRIVATE DOVIK_VIRTUAL_POINTER="$<TARGET_FILE:sni_virtual_pointer>")
  else()
    message(STATUS "dovik: no libwayland-client or wayland-scanner; the sway bars' click tests are skipped")
  endif()
  dovik_e2e_modes(sni_wayland_hosts_test TIMEOUT 180 SPEED slow LABEL sni)

  # The two desktop shells, KDE's plasmashell and gnome-shell: far heavier
  # than the panels above, so they have a label of their own to be run apart.
  dovik_sni_host_test(sni_heavy_hosts_test heavy_hosts_test.cpp)
  dovik_e2e_modes(sni_heavy_hosts_test TIMEOUT 240 SPEED slow LABEL sni-heavy)
endif()
