# SPDX-License-Identifier: BSD-2-Clause
# Packaging: the manual page, the installation, the from-source steps and the Debian package,
# checked by the shell scripts in tests/packaging/.
set(DOVIK_PACKAGING_TESTS ${CMAKE_SOURCE_DIR}/tests/packaging)

add_test(NAME packaging_documented_options
         COMMAND sh ${DOVIK_PACKAGING_TESTS}/documented_options.sh ${CMAKE_SOURCE_DIR})
add_test(NAME packaging_install
         COMMAND sh ${DOVIK_PACKAGING_TESTS}/install.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}
                 ${PROJECT_VERSION})
# The FreeBSD port: its plist against what the install stages, its version and licence against the project's.
add_test(NAME packaging_freebsd_port
         COMMAND sh ${DOVIK_PACKAGING_TESTS}/freebsd_port.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}
                 ${PROJECT_VERSION})
# The build with X11's headers outside the compiler's own folders, under -Werror.
add_test(NAME build_x11_headers_elsewhere
         COMMAND sh ${DOVIK_PACKAGING_TESTS}/x11_headers_elsewhere.sh ${CMAKE_SOURCE_DIR}
                 ${X11_X11_INCLUDE_PATH} ${CMAKE_CXX_COMPILER})
set_tests_properties(packaging_documented_options packaging_install packaging_freebsd_port
                     build_x11_headers_elsewhere PROPERTIES LABELS packaging TIMEOUT 300)

# These need Linux: man-db and groff, a private mount namespace, dpkg and lintian.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  add_test(NAME packaging_man_page_renders
           COMMAND sh ${DOVIK_PACKAGING_TESTS}/man_page_renders.sh ${CMAKE_BINARY_DIR}/dovik.1
                   ${PROJECT_VERSION})
  add_test(NAME packaging_from_source
           COMMAND sh ${DOVIK_PACKAGING_TESTS}/from_source.sh ${CMAKE_SOURCE_DIR})
  add_test(NAME packaging_debian_package
           COMMAND sh ${DOVIK_PACKAGING_TESTS}/debian_package.sh ${CMAKE_SOURCE_DIR} ${PROJECT_VERSION})
  # The README's two commands in their order: start.sh's build folder, then run-tests.sh's configure.
  add_test(NAME packaging_start_then_tests
           COMMAND sh ${DOVIK_PACKAGING_TESTS}/start_then_tests.sh ${CMAKE_SOURCE_DIR})
  # The build without D-Bus: the status icon's stand-in links, and -sni says it is missing.
  add_test(NAME build_without_dbus COMMAND sh ${DOVIK_PACKAGING_TESTS}/without_dbus.sh ${CMAKE_SOURCE_DIR})
  set_tests_properties(packaging_man_page_renders packaging_from_source packaging_debian_package
                       packaging_start_then_tests build_without_dbus PROPERTIES LABELS packaging TIMEOUT 300)
  set_tests_properties(packaging_from_source PROPERTIES SKIP_RETURN_CODE 77)
endif()
