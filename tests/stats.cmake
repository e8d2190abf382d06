# SPDX-License-Identifier: BSD-2-Clause
# The load statistics: the height split, the bar with its average ring, the history, and the -cores view.
dovik_unit_test(stats_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/stats/split_test.cpp ${CMAKE_CURRENT_LIST_DIR}/stats/bar_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/stats/history_test.cpp ${CMAKE_CURRENT_LIST_DIR}/stats/cores_test.cpp
  ROOMS dovik_stats LINK dovik_fake_counters dovik_kernel_record dovik_picture dovik_settings m)
# The allocation tests count and fail malloc through the linker.
target_link_options(stats_test PRIVATE -Wl,--wrap=malloc)

# Float-to-integer conversions out of range are undefined: check them.
dovik_check_float_conversions(stats_test)
