# SPDX-License-Identifier: BSD-2-Clause
# The installed README: the user's sections of the source tree's README, which stays their one home.
#
# The source README opens with the contributor's commands and ends with the
# contributor's part; an installed copy has no scripts/ to run. This takes
# its first paragraph about the program and the sections named below into
# docs/USER-README.md.in, at configure time (an edit of README.md configures again).
set(DOVIK_USER_README_SECTIONS "What the tile shows" "Running it" "Counter sources" "Troubleshooting")

file(READ ${PROJECT_SOURCE_DIR}/README.md dovik_readme)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)

# The paragraph that says what dovik is.
string(FIND "${dovik_readme}" "\ndovik is " dovik_at)
if(dovik_at EQUAL -1)
  message(FATAL_ERROR "README.md has no paragraph beginning \"dovik is \" for the installed README")
endif()
math(EXPR dovik_at "${dovik_at} + 1")
string(SUBSTRING "${dovik_readme}" ${dovik_at} -1 dovik_rest)
string(FIND "${dovik_rest}" "\n\n" dovik_end)
string(SUBSTRING "${dovik_rest}" 0 ${dovik_end} DOVIK_README_INTRO)

# Each named "## " section up to the next one, its "### " parts included.
set(DOVIK_README_SECTIONS "")
foreach(section IN LISTS DOVIK_USER_README_SECTIONS)
  string(FIND "${dovik_readme}" "\n## ${section}\n" dovik_at)
  if(dovik_at EQUAL -1)
    message(FATAL_ERROR "README.md has no section \"## ${section}\" for the installed README")
  endif()
  math(EXPR dovik_at "${dovik_at} + 1")
  string(SUBSTRING "${dovik_readme}" ${dovik_at} -1 dovik_rest)
  string(FIND "${dovik_rest}" "\n## " dovik_end)
  string(SUBSTRING "${dovik_rest}" 0 ${dovik_end} dovik_part)
  string(STRIP "${dovik_part}" dovik_part)
  string(APPEND DOVIK_README_SECTIONS "${dovik_part}\n\n")
endforeach()
string(STRIP "${DOVIK_README_SECTIONS}" DOVIK_README_SECTIONS)

configure_file(${PROJECT_SOURCE_DIR}/docs/USER-README.md.in ${PROJECT_BINARY_DIR}/README.md @ONLY)
