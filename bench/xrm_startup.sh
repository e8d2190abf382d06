#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Prints how long dovik takes from its start to its first mapped window when given many -xrm options.
#
#   bench/xrm_startup.sh [COUNT ...]       default counts: 1000 10000 30000
#
# BUILD_DIR (default: build) must hold dovik and bench/dovik_first_map (a build
# with DOVIK_BENCH on); DOVIK (default: $BUILD_DIR/dovik) names the program to
# time, so that an older build can be measured the same way. Each count runs
# ROUNDS times (default 3), each on a private Xvfb of its own; the table shows
# every round's milliseconds and their median. Timings on a shared machine
# vary: compare figures of one run.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD_DIR:-build}
dovik=${DOVIK:-$build/dovik}
first_map=$build/bench/dovik_first_map
rounds=${ROUNDS:-3}
[ $# -gt 0 ] || set -- 1000 10000 30000
for program in "$dovik" "$first_map"; do
	if [ ! -x "$program" ]; then
		echo "xrm_startup.sh: $program is missing: build with -DDOVIK_BENCH=ON first" >&2
		exit 1
	fi
done
work=$(mktemp -d "${TMPDIR:-/tmp}/dovik-xrm.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One round: dovik with COUNT lines, each naming a resource of its own, and a
# last one that sets the title, so the whole list must be read. Prints the
# milliseconds to the first map, or "timeout". xargs passes the list as one
# command line (-x refuses to split it).
one_round() {
	awk -v count="$1" 'BEGIN {
		for (i = 1; i < count; ++i)
			printf "-xrm%cdovik.unused%d: %d%c", 0, i, i, 0
		printf "-xrm%cdovik.title: line %d%c", 0, count, 0
	}' >"$work/args"
	# shellcheck disable=SC2016
	"$here/with_xvfb.sh" sh -c '
		result=$(xargs -0 -x -s 2000000 "$1" 120000 "$2/dovik.log" "$3" -u 1000 <"$2/args")
		pid=${result% *}
		kill "$pid" 2>/dev/null || true
		echo "${result#* }"' sh "$first_map" "$work" "$dovik"
}

printf '%-8s %s\n' "-xrm" "ms to the first map (each round; median)"
for count in "$@"; do
	times=""
	round=1
	while [ "$round" -le "$rounds" ]; do
		times="$times $(one_round "$count")"
		round=$((round + 1))
	done
	median=$(echo "$times" | tr ' ' '\n' | grep -v '^$' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
	printf '%-8s %s; %s\n' "$count" "$times" "$median"
done
