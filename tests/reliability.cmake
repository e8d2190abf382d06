# SPDX-License-Identifier: BSD-2-Clause
# Reliability: the long run of the statistics (a month of updates in the sanitizer build, a day otherwise).
dovik_room_objects(longrun_rooms dovik_stats)
add_executable(longrun_stats_test ${CMAKE_CURRENT_LIST_DIR}/stats/longrun_stats_test.cpp ${longrun_rooms})
target_link_libraries(longrun_stats_test PRIVATE dovik_fake_counters dovik_kernel_record dovik_picture dovik_settings m
                      GTest::gtest)

if(DOVIK_SANITIZE)
  set(DOVIK_LONGRUN_UPDATES 2592000)  # 30 days of one-second updates
else()
  set(DOVIK_LONGRUN_UPDATES 86400)    # one day
  # Out-of-range float conversions are what a long run could hit: check them here too.
  dovik_check_float_conversions(longrun_stats_test)
endif()
gtest_discover_tests(longrun_stats_test EXTRA_ARGS --updates=${DOVIK_LONGRUN_UPDATES}
                     DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 900 LABELS longrun)
