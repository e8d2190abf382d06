# SPDX-License-Identifier: BSD-2-Clause
# The bench's exact counts, smoke-run on a private Xvfb: an update or an idle tick that
# allocates, waits for the X server, or an idle tick that sends a request, fails it, and so
# does any message of the program's.
if(TARGET dovik_update_bench)
  add_test(NAME bench_update_counts
           COMMAND ${CMAKE_SOURCE_DIR}/bench/with_xvfb.sh $<TARGET_FILE:dovik_update_bench> --counts 40)
  # A bench must run clean: any message of the program itself (such as a
  # colour it cannot parse) means a case does not measure what it names.
  set_tests_properties(bench_update_counts PROPERTIES TIMEOUT 120 FAIL_REGULAR_EXPRESSION "dovik ?:")
endif()
