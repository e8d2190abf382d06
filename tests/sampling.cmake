# SPDX-License-Identifier: BSD-2-Clause
# CPU time sampling: the counter code against a scripted kernel, and the Linux counter file layer.
dovik_unit_test(cpu_counters_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/sampling/cpu_counters_test.cpp
                ROOMS dovik_sampling LINK dovik_fake_kernel dovik_kernel_record dovik_picture)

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

# The fetch against a server of the test's own.
if(DOVIK_HTTP)
  dovik_unit_test(http_fetch_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/sampling/http_fetch_test.cpp
                  LINK dovik_fetch)
endif()

# The remote source over a scripted fetch.
add_library(dovik_fake_fetch OBJECT ${CMAKE_CURRENT_SOURCE_DIR}/fakes/fake_fetch.cpp)
target_include_directories(dovik_fake_fetch PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/..)
target_link_libraries(dovik_fake_fetch PUBLIC dovik_build_flags)
dovik_unit_test(remote_source_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/sampling/remote_source_test.cpp
                ${CMAKE_CURRENT_SOURCE_DIR}/../sampling/fetch_outcome.cpp
                ROOMS dovik_remote LINK dovik_fake_fetch dovik_remote_parsers dovik_sampling dovik_waiting)

# The build without the HTTP library says so.
if(NOT DOVIK_HTTP)
  dovik_unit_test(remote_without_http_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/sampling/remote_without_http_test.cpp
                  LINK dovik_remote)
endif()

# Sampling reports a failed reading as a value and leaves the decision to
# control: no call in it may end the process.
add_test(NAME sampling_never_ends_the_process
         COMMAND sh -c "! grep -nE '(^|[^_a-zA-Z0-9])(exit|_Exit|_exit|quick_exit|abort|err|errx)[[:space:]]*[(]' \"$0\"/*.cpp \"$0\"/*.h"
                 ${CMAKE_SOURCE_DIR}/sampling)
