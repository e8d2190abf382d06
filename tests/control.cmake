# Program control: the settings record and the command line.
dovik_unit_test(command_line_test SOURCES
  ${CMAKE_SOURCE_DIR}/tests/command_line_test.cpp
  ${CMAKE_SOURCE_DIR}/control/settings.cpp
  ${CMAKE_SOURCE_DIR}/control/command_line.cpp)
