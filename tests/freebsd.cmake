# SPDX-License-Identifier: BSD-2-Clause
# The FreeBSD branches compiled for a FreeBSD target with clang, against declarations of ours (tests/freebsd/), and the build configured for FreeBSD.
find_program(DOVIK_CLANGXX NAMES clang++ clang++-16 clang++-15 clang++-14)
if(CMAKE_SYSTEM_NAME STREQUAL "FreeBSD")
  # There the build itself is the check.
elseif(NOT DOVIK_CLANGXX)
  message(STATUS "dovik: clang++ not found (Debian: clang): the FreeBSD compile check is not registered")
else()
  # The sources of the FreeBSD build: the rooms (the Linux layer is not one of them) and main.
  set(dovik_freebsd_sources ${CMAKE_SOURCE_DIR}/control/main.cpp)
  foreach(room dovik_settings dovik_control dovik_display dovik_stats dovik_sampling dovik_kernel_record
               dovik_states dovik_picture dovik_remote_parsers dovik_remote dovik_fetch)
    get_target_property(room_dir ${room} SOURCE_DIR)
    get_target_property(room_sources ${room} SOURCES)
    foreach(source IN LISTS room_sources)
      if(NOT IS_ABSOLUTE ${source})
        set(source ${room_dir}/${source})
      endif()
      list(APPEND dovik_freebsd_sources ${source})
    endforeach()
  endforeach()
  set(dovik_x11_dirs ${X11_X11_INCLUDE_PATH} ${X11_Xpm_INCLUDE_PATH})
  list(REMOVE_DUPLICATES dovik_x11_dirs)
  add_test(NAME build_freebsd_compile_check
           COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/freebsd/compile_check.sh ${DOVIK_CLANGXX}
                   ${CMAKE_CXX_COMPILER} ${CMAKE_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated
                   "${dovik_x11_dirs}" ${dovik_freebsd_sources})
  set_tests_properties(build_freebsd_compile_check PROPERTIES LABELS packaging TIMEOUT 300)

  # Configuring for FreeBSD, with the tests, needs GoogleTest's package
  # folder to stand in for FreeBSD's.
  if(GTest_DIR)
    add_test(NAME build_freebsd_configure_check
             COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/freebsd/configure_check.sh ${CMAKE_SOURCE_DIR}
                     ${DOVIK_CLANGXX} ${GTest_DIR} X11_X11_LIB=${X11_X11_LIB} X11_Xpm_LIB=${X11_Xpm_LIB})
    set_tests_properties(build_freebsd_configure_check PROPERTIES LABELS packaging TIMEOUT 300)
  endif()
endif()
