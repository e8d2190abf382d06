# The load statistics: the height split, the bar with its average ring, and the history.
dovik_unit_test(stats_test SOURCES
  ${CMAKE_SOURCE_DIR}/tests/stats_split_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/stats_bar_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/stats_history_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/fakes/fake_display.cpp
  ${CMAKE_SOURCE_DIR}/stats/split.cpp
  ${CMAKE_SOURCE_DIR}/stats/bar.cpp
  ${CMAKE_SOURCE_DIR}/stats/history.cpp)
# The allocation tests count and fail malloc through the linker.
target_link_options(stats_test PRIVATE -Wl,--wrap=malloc)

# Float-to-integer conversions out of range are undefined: check them.
dovik_check_float_conversions(stats_test)
