# CPU time sampling: the counter code against a scripted kernel, and the Linux counter file layer.
dovik_unit_test(cpu_counters_test SOURCES
  ${CMAKE_SOURCE_DIR}/tests/cpu_counters_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/fakes/fake_kernel_layer.cpp
  ${CMAKE_SOURCE_DIR}/sampling/cpu_counters.cpp)
