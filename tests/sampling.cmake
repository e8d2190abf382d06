# CPU time sampling: the counter code against a scripted kernel, and the Linux counter file layer.
dovik_unit_test(cpu_counters_test SOURCES
  ${CMAKE_SOURCE_DIR}/tests/cpu_counters_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/fakes/fake_kernel_layer.cpp
  ${CMAKE_SOURCE_DIR}/sampling/cpu_counters.cpp)

if(NOT CMAKE_SYSTEM_NAME STREQUAL "FreeBSD")
  # The layer alone, and with the counter code on top of it.
  dovik_unit_test(linux_counter_file_test SOURCES
    ${CMAKE_SOURCE_DIR}/tests/linux_counter_file_test.cpp
    ${CMAKE_SOURCE_DIR}/sampling/linux_counter_file.cpp
    ${CMAKE_SOURCE_DIR}/sampling/cpu_counters.cpp)
endif()
