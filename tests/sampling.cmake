# SPDX-License-Identifier: BSD-2-Clause
# CPU time sampling: the counter code against a scripted kernel, and the Linux counter file layer.
dovik_unit_test(cpu_counters_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/sampling/cpu_counters_test.cpp
                ROOMS dovik_sampling LINK dovik_fake_kernel dovik_kernel_record)

if(TARGET dovik_linux_layer)
  # The layer alone, and with the counter code on top of it.
  dovik_unit_test(linux_counter_file_test
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sampling/linux_counter_file_test.cpp
                  LINK dovik_linux_layer dovik_sampling)
endif()

if(TARGET dovik_counter_parser)
  # The counter file's parser alone.
  dovik_unit_test(linux_counter_parser_test
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sampling/linux_counter_parser_test.cpp
                  LINK dovik_counter_parser)
endif()

# The readers of a remote machine's answers.
dovik_unit_test(exporter_text_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/sampling/exporter_text_test.cpp
                LINK dovik_remote_parsers)
dovik_unit_test(prometheus_answer_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/sampling/prometheus_answer_test.cpp
                LINK dovik_remote_parsers)
