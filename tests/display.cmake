# SPDX-License-Identifier: BSD-2-Clause
# The display's colour sets: each named palette against simulated colour-blind vision.
dovik_unit_test(palette_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/display/palette_test.cpp
                LINK dovik_display)
