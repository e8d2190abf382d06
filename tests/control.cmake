# Program control: the settings record and the command line.
dovik_unit_test(command_line_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/control/command_line_test.cpp
                LINK dovik_control)
