# SPDX-License-Identifier: BSD-2-Clause
# The bench's exact counts, smoke-run on a private Xvfb: an update or an idle tick that
# allocates, waits for the X server, or an idle tick that sends a request, fails it.
if(TARGET dovik_update_bench)
  add_test(NAME bench_update_counts
           COMMAND ${CMAKE_SOURCE_DIR}/bench/with_xvfb.sh $<TARGET_FILE:dovik_update_bench> --counts 40)
  set_tests_properties(bench_update_counts PROPERTIES TIMEOUT 120)
endif()
