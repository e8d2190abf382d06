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

# Debian's usual hardening (dpkg-buildflags): checked string and memory
# calls where the compiler can see the sizes, stack protectors, read-only
# relocations resolved at start, position-independent code. The checked
# calls need optimisation, and under the sanitizers they would only hide
# what ASan reports, so they are left out of unoptimised and sanitizer builds.
target_compile_options(dovik_build_flags INTERFACE -fstack-protector-strong)
if(NOT DOVIK_SANITIZE)
  target_compile_options(dovik_build_flags INTERFACE
    $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
endif()
target_link_options(dovik_build_flags INTERFACE LINKER:-z,relro LINKER:-z,now)
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
