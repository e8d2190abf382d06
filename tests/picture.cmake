# SPDX-License-Identifier: BSD-2-Clause
# The picture: the tile's layout at every size, the -cores view's share of the columns, the colours from their texts, and the picture made from the figures.
dovik_unit_test(picture_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/picture/tile_geometry_test.cpp ${CMAKE_CURRENT_LIST_DIR}/picture/cores_layout_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/picture/colour_test.cpp ${CMAKE_CURRENT_LIST_DIR}/picture/picture_test.cpp
  LINK dovik_picture)

# The named palettes against simulated colour-blind vision.
dovik_unit_test(palette_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/picture/palette_test.cpp LINK dovik_picture)

# No X11 header is reachable from the rooms beneath the fronts.
add_test(NAME build_rooms_without_x11
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/build/rooms_without_x11.sh ${CMAKE_SOURCE_DIR}
                 ${PROJECT_BINARY_DIR}/generated ${CMAKE_CXX_COMPILER})
set_tests_properties(build_rooms_without_x11 PROPERTIES LABELS packaging TIMEOUT 120)

# The ARGB drawing against the X windows on a private Xvfb, at every size and
# in every look: the program's set-up and update steps in the test's own process.
add_executable(argb_against_x_test ${CMAKE_CURRENT_LIST_DIR}/picture/argb_against_x_test.cpp)
target_link_libraries(argb_against_x_test PRIVATE dovik_e2e_harness dovik_control dovik_display dovik_stats
                      dovik_sampling dovik_picture GTest::gtest_main)
gtest_discover_tests(argb_against_x_test TEST_PREFIX "picture." NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30
                     TEST_LIST argb_against_x_tests PROPERTIES TIMEOUT 60)
dovik_label_tests(argb_against_x_tests e2e-fast)
