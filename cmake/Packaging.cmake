# SPDX-License-Identifier: BSD-2-Clause
# Installation and the Debian package.
#
#   cmake -B build -DCMAKE_INSTALL_PREFIX=/usr/local
#   cmake --build build
#   DESTDIR=/tmp/stage cmake --install build       # or: sudo cmake --install build
#   cd build && cpack -G DEB                         # dovik_1.11_<arch>.deb
#
# Installs bin/dovik, share/man/man1/dovik.1 and share/doc/dovik/ (the user's
# README, the screenshot, copyright and changelog), all relative to the prefix.
include(GNUInstallDirs)

# Named in the package's Maintainer field, its changelog and its copyright file.
set(DOVIK_PACKAGE_MAINTAINER "dovik developers <dovik@users.noreply.example.org>"
    CACHE STRING "Maintainer of the Debian package")

install(TARGETS dovik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual page names the project's version.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/docs/dovik.1.in ${CMAKE_BINARY_DIR}/dovik.1 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/dovik.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The user's README (the source tree's README is the contributor's) with the
# screenshot it shows, the licence in Debian's machine-readable copyright
# format, and the changelog.
include(${CMAKE_CURRENT_LIST_DIR}/UserReadme.cmake)
install(FILES ${CMAKE_BINARY_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/docs/screenshot.png DESTINATION ${CMAKE_INSTALL_DOCDIR})

file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE dovik_license_lines)
set(dovik_license_text "")
set(dovik_in_terms OFF)
foreach(line IN LISTS dovik_license_lines)
  if(line MATCHES "^Redistribution")
    set(dovik_in_terms ON)
  endif()
  if(dovik_in_terms AND line STREQUAL "")
    string(APPEND dovik_license_text " .\n")
  elseif(dovik_in_terms)
    string(APPEND dovik_license_text " ${line}\n")
  endif()
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: dovik
Upstream-Contact: ${DOVIK_PACKAGE_MAINTAINER}

Files: *
Copyright: 2026 the dovik developers
License: BSD-2-Clause

License: BSD-2-Clause
${dovik_license_text}")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/copyright ${CMAKE_BINARY_DIR}/changelog
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: cpack -G DEB in the build directory.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dovik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${DOVIK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "CPU usage dock applet for X11")
set(CPACK_PACKAGE_DESCRIPTION "dovik shows how the processor spends its time in a 54x54 tile:
a bar of the last interval or its moving average and a scrolling history
graph, split into user, nice, system and idle time, and runs a command on a
mouse click. Tested in Window Maker's dock and clip, fluxbox's slit,
Openbox's dock, blackbox's slit, pekwm's harbour and IceWM's dock; reported
to work in FvwmButtons, JWM's tray and AfterStep's Wharf through their
Swallow settings.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: from the shared libraries the binary links (dpkg-shlibdeps, in dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is loaded only when -dev names a URL, so dpkg-shlibdeps can't see
# it: a URL works with it installed, and everything else works without it.
if(DOVIK_HTTP)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcurl4")
endif()
set(CPACK_STRIP_FILES ON)
# The documents compressed, the binary's .comment removed, and a clear stop
# when dpkg-shlibdeps is missing: cmake/debian/prepare_package.cmake.
# (CPack runs such scripts from CMake 3.19 on.)
set(CPACK_DOVIK_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/prepare_package.cmake)
include(CPack)
