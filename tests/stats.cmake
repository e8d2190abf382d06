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

# Float-to-integer conversions out of range are undefined; run the arithmetic
# under the undefined-behaviour checker where the toolchain has one.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS -fsanitize=undefined,float-cast-overflow)
set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=undefined,float-cast-overflow)
check_cxx_source_compiles("int main() { return 0; }" DOVIK_HAVE_UBSAN)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
if(DOVIK_HAVE_UBSAN)
  target_compile_options(stats_test PRIVATE -fsanitize=undefined,float-cast-overflow
                         -fno-sanitize-recover=all)
  target_link_options(stats_test PRIVATE -fsanitize=undefined,float-cast-overflow)
endif()
