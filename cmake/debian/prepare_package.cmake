# SPDX-License-Identifier: BSD-2-Clause
# Run by cpack on the staged tree before it makes the .deb: Debian's layout of the documents, a bare binary.
#
# CPack hands every CPACK_* variable of the project to this script; the
# staged tree is CPACK_TEMPORARY_DIRECTORY.

# Without dpkg-shlibdeps CPack quietly makes a package with no Depends field.
# (A file that can't be run is not the program: CMake's rule since 3.19.)
if(POLICY CMP0109)
  cmake_policy(SET CMP0109 NEW)
endif()
find_program(dovik_shlibdeps dpkg-shlibdeps)
if(NOT dovik_shlibdeps)
  message(FATAL_ERROR "dovik: dpkg-shlibdeps not found, so the package would depend on nothing: "
                      "install dpkg-dev (scripts/install-deps.sh package) and run cpack again")
endif()

# Debian keeps manual pages and the changelog compressed; done here on the
# staged tree only, so that cmake --install still puts plain files in place.
file(GLOB_RECURSE dovik_pages "${CPACK_TEMPORARY_DIRECTORY}/*.[1-9]")
list(FILTER dovik_pages INCLUDE REGEX "/man/man[1-9]/[^/]+$")
file(GLOB_RECURSE dovik_changelogs "${CPACK_TEMPORARY_DIRECTORY}/changelog")
list(FILTER dovik_changelogs INCLUDE REGEX "/doc/dovik/changelog$")
foreach(file IN LISTS dovik_pages dovik_changelogs)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dovik: gzip ${file} failed")
  endif()
endforeach()

# The compiler's version notes (.comment) are of no use in the package.
file(GLOB dovik_programs "${CPACK_TEMPORARY_DIRECTORY}/*/bin/*")
foreach(program IN LISTS dovik_programs)
  execute_process(COMMAND "${CPACK_DOVIK_OBJCOPY}" --remove-section=.comment "${program}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dovik: ${CPACK_DOVIK_OBJCOPY} --remove-section=.comment ${program} failed")
  endif()
endforeach()
