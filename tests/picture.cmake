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
