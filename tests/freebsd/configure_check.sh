#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# The build and its tests configure for FreeBSD: CMake is told that the
# system is FreeBSD and the compiler clang for a FreeBSD target (nothing is
# linked, so this machine's X11 and GoogleTest stand in for FreeBSD's). An
# area that uses Linux-only pieces outside the Linux-only areas fails it.
# usage: configure_check.sh SOURCE_DIR CLANGXX GTEST_DIR X11_LIBRARIES...   (X11_X11_LIB=path ...)
set -eu
usage="usage: $0 SOURCE_DIR CLANGXX GTEST_DIR NAME=PATH..."
source_dir=${1:?$usage}
clangxx=${2:?$usage}
gtest_dir=${3:?$usage}
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

libraries=""
for library in "$@"; do libraries="$libraries -D$library"; done
# shellcheck disable=SC2086
if ! cmake -S "$source_dir" -B "$work/build" -DCMAKE_SYSTEM_NAME=FreeBSD \
	-DCMAKE_CXX_COMPILER="$clangxx" -DCMAKE_CXX_COMPILER_TARGET=x86_64-unknown-freebsd14.0 \
	-DCMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY -DDOVIK_TESTS=ON -DDOVIK_BENCH=OFF \
	-DGTest_DIR="$gtest_dir" $libraries >"$work/configure.log" 2>&1; then
	cat "$work/configure.log"
	echo "FAIL: the build does not configure for FreeBSD"
	exit 1
fi
grep -q "e2e tests need Linux; not registered here" "$work/configure.log" ||
	{ cat "$work/configure.log"; echo "FAIL: configure did not take the system for FreeBSD"; exit 1; }
echo "configures for FreeBSD with the tests on"
