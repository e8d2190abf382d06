#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# The README's two commands in their order on a fresh machine: scripts/start.sh
# configures its build folder before the test packages are there, and
# scripts/run-tests.sh, which installs them, must still get every part of the
# suite from that folder, as a folder configured with everything installed
# does. Configure only: the script's own configure lines are run on scratch
# folders, and the cached DOVIK_ options compared.
# usage: start_then_tests.sh SOURCE_DIR
set -eu
source_dir=$(cd "${1:?usage: $0 SOURCE_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# The first "cmake -S . -B DIR ..." line of a script, its redirections dropped.
configure_line() {
	grep -m 1 '^[[:space:]]*cmake -S \. -B ' "$source_dir/scripts/$1" | sed 's/[[:space:]]*[0-9]*>.*$//; s/^[[:space:]]*//'
}
# Runs a configure line of the scripts with its build folder replaced by
# $work/TARGET. Extra arguments come first, so the line's own options win.
run_configure() {
	line=$1
	target=$2
	shift 2
	options=$(echo "$line" | sed 's/^cmake -S \. -B [^ ]*//')
	# shellcheck disable=SC2086 # the options are words of the script's own line
	(cd "$source_dir" && cmake -S . -B "$work/$target" "$@" $options >"$work/configure.log" 2>&1) || {
		echo "FAIL: configure failed: $line"
		cat "$work/configure.log"
		exit 1
	}
}
# The build folder a configure line names.
folder_of() {
	echo "$1" | sed 's/^cmake -S \. -B \([^ ]*\).*/\1/'
}
dovik_options() {
	grep '^DOVIK_[A-Z_]*:BOOL=' "$1/CMakeCache.txt" | sort
}

start=$(configure_line start.sh)
tests=$(configure_line run-tests.sh)
[ -n "$start" ] || { echo "FAIL: no configure line in scripts/start.sh"; exit 1; }
[ -n "$tests" ] || { echo "FAIL: no configure line in scripts/run-tests.sh"; exit 1; }

# A fresh machine: start.sh runs before GoogleTest and Google Benchmark are
# installed, which its configure is told by hiding them. Then they arrive
# (the hiding goes from the cache), and run-tests.sh configures its folder:
# the same one, unless it has a folder of its own.
run_configure "$start" "$(folder_of "$start")" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
	-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
cache="$work/$(folder_of "$start")/CMakeCache.txt"
# Each entry goes with the comment line above it, which CMake wants followed by an entry.
awk '/^CMAKE_DISABLE_FIND_PACKAGE_/ { have = 0; next }
	{ if (have) print held; held = $0; have = 1 }
	END { if (have) print held }' "$cache" >"$cache.new"
mv "$cache.new" "$cache"
shared=$(folder_of "$tests")
run_configure "$tests" "$shared"
# With everything installed from the start: run-tests.sh's line on an empty folder.
run_configure "$tests" fresh

dovik_options "$work/$shared" >"$work/after-start"
dovik_options "$work/fresh" >"$work/everything-installed"
[ -s "$work/everything-installed" ] || { echo "FAIL: no DOVIK_ option in the cache"; exit 1; }
if ! cmp -s "$work/after-start" "$work/everything-installed"; then
	echo "FAIL: after start.sh, run-tests.sh configures $shared with other options than a machine with everything installed:"
	diff "$work/everything-installed" "$work/after-start" || true
	status=1
fi
for option in DOVIK_TESTS DOVIK_BENCH; do
	grep -qx "$option:BOOL=ON" "$work/after-start" || { echo "FAIL: $option is not ON after start.sh then run-tests.sh"; status=1; }
done
[ "$status" -eq 0 ] && echo "start.sh then run-tests.sh: $(tr '\n' ' ' <"$work/after-start")"
exit "$status"
