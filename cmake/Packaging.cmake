# Installation and the Debian package.
#
#   cmake -B build -DCMAKE_INSTALL_PREFIX=/usr/local
#   cmake --build build
#   DESTDIR=/tmp/stage cmake --install build       # or: sudo cmake --install build
#   cd build && cpack -G DEB                         # dovik_1.11_<arch>.deb
#
# Installs bin/dovik, share/man/man1/dovik.1 and share/doc/dovik/README.md
# (with the other documents in docs/), all relative to the prefix.
include(GNUInstallDirs)

install(TARGETS dovik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual page names the project's version.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/docs/dovik.1.in ${CMAKE_BINARY_DIR}/dovik.1 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/dovik.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The documents keep their places relative to README.md, so that its links
# (docs/screenshot.png, docs/BENCHMARKS.md, ...) work in the installed copy.
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
file(GLOB DOVIK_DOC_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/docs/*.md
     ${CMAKE_CURRENT_SOURCE_DIR}/docs/*.png)
if(DOVIK_DOC_FILES)
  install(FILES ${DOVIK_DOC_FILES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
endif()

# The Debian package: cpack -G DEB in the build directory.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dovik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(DOVIK_PACKAGE_MAINTAINER "dovik maintainers <maintainers@users.noreply.c-seed-1fe79844.example>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${DOVIK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "CPU usage dock applet for X11")
set(CPACK_PACKAGE_DESCRIPTION "dovik shows how the processor spends its time in a 54x54 tile:
a bar of the last interval or its moving average and a scrolling history
graph, split into user, nice, system and idle time. It docks in Window
Maker's dock and fluxbox's slit and runs a command on a mouse click.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: from the shared libraries the binary links (dpkg-shlibdeps, in dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Debian keeps manual pages compressed; done on the staged tree only, so that
# cmake --install still puts the plain page in place.
# (CPack runs such scripts from CMake 3.19 on; older ones ship the plain page.)
file(WRITE ${CMAKE_BINARY_DIR}/dovik-compress-man-pages.cmake [[
file(GLOB_RECURSE dovik_pages "${CPACK_TEMPORARY_DIRECTORY}/*.[1-9]")
list(FILTER dovik_pages INCLUDE REGEX "/man/man[1-9]/[^/]+$")
foreach(page IN LISTS dovik_pages)
  execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${page} failed")
  endif()
endforeach()
]])
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_BINARY_DIR}/dovik-compress-man-pages.cmake)
include(CPack)
