#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Compiles every source of the FreeBSD build for a FreeBSD target, syntax
# only, with warnings as errors: the FreeBSD branches must agree with the
# FreeBSD calls as their manual pages declare them (tests/freebsd/include).
# The C and C++ libraries and X11 are this machine's, so the check says
# nothing about FreeBSD's own headers, about linking, or about running. A
# second pass under a strict -D_POSIX_C_SOURCE=200809L shows which sources
# need FreeBSD's BSD interfaces, which its headers then hide.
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

# The sources that use FreeBSD's own (BSD) interfaces, which its headers hide
# under a strict standard, and what each uses. Every other source must
# compile with POSIX alone.
needs_bsd="
control/events.cpp: setresgid, setresuid
control/launch.cpp: close_range, NSIG
sampling/cpu_counters.cpp: sysctl's u_int, the CP_ slots
sampling/cpu_table.cpp: sysctl's u_int, CPUSTATES
sampling/kernel_record.cpp: sysctl's u_int, the CP_ slots
"

# compiles SOURCE FEATURE_MACRO: syntax only, warnings as errors.
compiles() {
	# shellcheck disable=SC2086
	"$clangxx" --target=x86_64-unknown-freebsd14.0 -std=c++17 "$2" -fsyntax-only \
		-Werror -Wall -Wextra -Wpedantic -Wshadow -Wformat=2 -nostdinc++ $includes \
		-I"$source_dir" -I"$generated_dir" "$1" 2>"$work/errors"
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# FreeBSD's headers show their BSD interfaces by default; with this C
# library that is _DEFAULT_SOURCE. Under a strict -D_POSIX_C_SOURCE=200809L
# they hide them: then exactly the sources listed above must fail.
failed=0
for source in "$@"; do
	relative=${source#"$source_dir"/}
	if ! compiles "$source" -D_DEFAULT_SOURCE; then
		cat "$work/errors"
		echo "FAIL: $relative does not compile for FreeBSD"
		failed=$((failed + 1))
		continue
	fi
	listed=$(printf '%s' "$needs_bsd" | grep -c "^$relative:" || true)
	if compiles "$source" -D_POSIX_C_SOURCE=200809L; then
		[ "$listed" -eq 0 ] || {
			echo "FAIL: $relative compiles under strict POSIX: it no longer needs the BSD interfaces listed here"
			failed=$((failed + 1))
		}
	elif [ "$listed" -eq 0 ]; then
		cat "$work/errors"
		echo "FAIL: $relative needs more than POSIX for FreeBSD: use a POSIX call, or list what it needs in $0"
		failed=$((failed + 1))
	fi
done
[ "$failed" -eq 0 ] || exit 1
echo "$# sources compile for x86_64-unknown-freebsd14.0; under strict POSIX all but those that need BSD interfaces:"
printf '%s' "$needs_bsd" | sed '/^$/d; s/^/  /'
