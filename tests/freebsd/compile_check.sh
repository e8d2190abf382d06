#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Compiles every source of the FreeBSD build for a FreeBSD target, syntax
# only, with warnings as errors: the FreeBSD branches must agree with the
# FreeBSD calls as their manual pages declare them (tests/freebsd/include).
# The C and C++ libraries and X11 are this machine's, so the check says
# nothing about FreeBSD's own headers, about linking, or about running.
# usage: compile_check.sh CLANGXX HOST_CXX SOURCE_DIR GENERATED_DIR X11_INCLUDE_DIRS SOURCES...
set -eu
usage="usage: $0 CLANGXX HOST_CXX SOURCE_DIR GENERATED_DIR X11_INCLUDE_DIRS SOURCES..."
clangxx=${1:?$usage}
host_cxx=${2:?$usage}
source_dir=${3:?$usage}
generated_dir=${4:?$usage}
x11_dirs=${5?$usage}
shift 5
[ "$#" -gt 0 ] || { echo "$usage"; exit 2; }

# The host compiler's search list gives the C++ library's folders; its own
# built-in folder (under gcc/) is left to clang, which has its own.
includes="-isystem $source_dir/tests/freebsd/include"
for dir in $("$host_cxx" -xc++ -E -v /dev/null 2>&1 |
	sed -n '/^#include <...> search starts here:/,/^End of search list/p' | sed -n 's/^ \(\/.*\)/\1/p'); do
	case "$dir" in */gcc/*|*/clang/*) continue ;; esac
	includes="$includes -isystem $dir"
done
for dir in $(echo "$x11_dirs" | tr ';' ' '); do includes="$includes -isystem $dir"; done

# FreeBSD's headers show their BSD interfaces by default; with this C
# library that is _DEFAULT_SOURCE.
failed=0
for source in "$@"; do
	# shellcheck disable=SC2086
	if ! "$clangxx" --target=x86_64-unknown-freebsd14.0 -std=c++17 -D_DEFAULT_SOURCE -fsyntax-only \
		-Werror -Wall -Wextra -Wpedantic -Wshadow -Wformat=2 -nostdinc++ $includes \
		-I"$source_dir" -I"$generated_dir" "$source"; then
		echo "FAIL: $source does not compile for FreeBSD"
		failed=$((failed + 1))
	fi
done
[ "$failed" -eq 0 ] || exit 1
echo "$# sources compile for x86_64-unknown-freebsd14.0"
