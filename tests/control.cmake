# SPDX-License-Identifier: BSD-2-Clause
# Program control: the settings record, the command line and the waits between ticks.
dovik_unit_test(command_line_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/control/command_line_test.cpp
                LINK dovik_control)
# The clock rule's next due second and the wake-up -wait aims at it.
dovik_unit_test(clock_rule_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/control/clock_rule_test.cpp LINK dovik_control)
# The waits between ticks over the wait list, in both loop modes, with no front.
dovik_unit_test(wait_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/control/wait_test.cpp LINK dovik_control dovik_waiting)
