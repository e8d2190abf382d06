# SPDX-License-Identifier: BSD-2-Clause
# The compiler and linker settings every program and library of the project shares: dovik_build_flags.
#
# Each target links this interface target (the rooms do so publicly, so their
# tests inherit it), instead of directory-wide options that would also reach
# GoogleTest, Google Benchmark or anything else built in the tree.
add_library(dovik_build_flags INTERFACE)
target_include_directories(dovik_build_flags INTERFACE ${PROJECT_SOURCE_DIR})

# Single-precision arithmetic must round exactly as written: no contraction
# into fused multiply-adds, no fast-math reassociation.
set(DOVIK_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wshadow -Wformat=2)
if(DOVIK_WERROR)
  list(APPEND DOVIK_WARNING_FLAGS -Werror)
endif()
target_compile_options(dovik_build_flags INTERFACE ${DOVIK_WARNING_FLAGS} -ffp-contract=off
                       -fno-fast-math)

# AddressSanitizer (with LeakSanitizer) and UndefinedBehaviorSanitizer over the
# program and every test. float-cast-overflow is outside gcc's "undefined"
# group, and the statistics turn floats into heights.
if(DOVIK_SANITIZE)
  set(DOVIK_SANITIZE_FLAGS -fsanitize=address,undefined,float-cast-overflow
      -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)
  target_compile_options(dovik_build_flags INTERFACE ${DOVIK_SANITIZE_FLAGS})
  target_link_options(dovik_build_flags INTERFACE ${DOVIK_SANITIZE_FLAGS})
  # The runtime options are compiled into every executable that links the
  # flags, the program and each test, so they hold however a test starts the
  # binary (a cleared environment, a preloaded library).
  add_library(dovik_sanitizer_defaults OBJECT ${CMAKE_CURRENT_LIST_DIR}/sanitizer_defaults.cpp)
  target_compile_options(dovik_sanitizer_defaults PRIVATE ${DOVIK_WARNING_FLAGS})
  target_sources(dovik_build_flags INTERFACE
    $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:$<TARGET_OBJECTS:dovik_sanitizer_defaults>>)
endif()

# Debian's usual hardening (dpkg-buildflags) for the program's own code and
# binary, dovik_hardening, which the rooms and the executable link
# privately: checked string and memory calls where the compiler can see the
# sizes, stack protectors, read-only relocations resolved at start,
# position-independent code. The checked calls need optimisation, and under
# the sanitizers they would only hide what ASan reports, so they are left
# out of unoptimised and sanitizer builds.
add_library(dovik_hardening INTERFACE)
target_compile_options(dovik_hardening INTERFACE -fstack-protector-strong)
if(NOT DOVIK_SANITIZE)
  target_compile_options(dovik_hardening INTERFACE
    $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
endif()
target_link_options(dovik_hardening INTERFACE LINKER:-z,relro LINKER:-z,now)
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# Test programs, dovik_test_flags: their own code is compiled without
# optimisation, which takes a quarter of the time (under the sanitizers a
# fifth) and changes nothing they test: the rooms they link keep the build
# type's optimisation. The unit test function and the end-to-end harness
# link it, so that every test program on them gets it. The long run of the
# statistics does not: it computes for a month of updates, and unoptimised
# it would lose at run time more than it saves in the build.
add_library(dovik_test_flags INTERFACE)
target_compile_options(dovik_test_flags INTERFACE -O0)
