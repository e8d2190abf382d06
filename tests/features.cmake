# SPDX-License-Identifier: BSD-2-Clause
# End-to-end tests of the tile's optional views (-scale, -size, -tooltip, -cores, and
# irq, steal and iowait shown apart). They run on the fault
# tests' clock (tests/faults.cmake, read before this file), so that every update
# follows from a clock move the test makes.
dovik_faults_test(e2e_features_test TIMEOUT 120 SPEED fast LABEL features
                  SOURCES ${CMAKE_SOURCE_DIR}/tests/e2e/scale_test.cpp ${CMAKE_SOURCE_DIR}/tests/e2e/tooltip_test.cpp
                          ${CMAKE_SOURCE_DIR}/tests/e2e/cores_test.cpp
                          ${CMAKE_SOURCE_DIR}/tests/e2e/sizes_test.cpp
                          ${CMAKE_SOURCE_DIR}/tests/e2e/states_test.cpp)

# The tooltip's figures from the bar's records, with the real rooms under them.
dovik_unit_test(tooltip_text_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/display/tooltip_text_test.cpp
  LINK dovik_stats dovik_display dovik_states)

# Where the tooltip goes beside the tile.
dovik_unit_test(popup_place_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/display/popup_place_test.cpp
                LINK dovik_display)

# The rows of a column that a refresh paints.
dovik_unit_test(column_changes_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/display/column_changes_test.cpp
                LINK dovik_display)

