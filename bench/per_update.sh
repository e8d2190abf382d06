#!/bin/bash
# SPDX-License-Identifier: BSD-2-Clause
# Prints the exact costs of one update of a built dovik: instructions, allocations, X requests and system calls.
#
# Usage: bench/per_update.sh BIN_DIR [UPDATES [SECONDS]]
#
# BIN_DIR holds dovik and dovik_update_bench of one build (a build directory,
# or a directory the two were copied into), so that two builds can be put
# side by side. For each of a few cases of dovik_update_bench (the tile at 16,
# 54 and 256 pixels on a generated 16-CPU counter file whose every column
# changes at every update, a steady picture, -cores, and the machine's own
# /proc/stat) it prints the instructions of an update and of an idle tick
# (callgrind, UPDATES of each, 200 by default) and the X requests and
# allocations of an update (the bench's counting wrappers). Then it traces
# dovik -wait -u 1 and the defaults on /proc/stat for SECONDS (40 by default)
# with strace -c -f and prints the system calls per update: with -u 1 there
# is one update a second, so the calls of a second are those of an update
# and, in the default mode, of the idle ticks beside it.
#
# These figures are exact counts, so they hold on a busy machine where times
# don't. Each program gets a private Xvfb (bench/with_xvfb.sh).
set -euo pipefail
bin=$1
updates=${2:-200}
seconds=${3:-40}
here=$(cd "$(dirname "$0")" && pwd)
bench=$bin/dovik_update_bench
[ -x "$bench" ] || bench=$bin/bench/dovik_update_bench
dovik=$bin/dovik
work=$(mktemp -d "${TMPDIR:-/tmp}/dovik-per-update.XXXXXX")
trap 'rm -rf "$work"' EXIT

cases="16cpus,-size16 16cpus 16cpus,-size256 16cpus,idle 16cpus,-cores defaults,/proc/stat"

printf '%-24s %14s %14s %14s %14s\n' "case" "instr/update" "instr/idle" "requests/upd" "allocs/update"
for name in $cases; do
	"$here/with_xvfb.sh" valgrind --tool=callgrind --collect-atstart=no --compress-strings=no --compress-pos=no \
		--callgrind-out-file="$work/cg.out" "$bench" --instructions "$updates" "$name" >/dev/null 2>"$work/valgrind.log" ||
		{ echo "callgrind failed for $name:" >&2; tail -5 "$work/valgrind.log" >&2; }
	# Each dump is named "update|idle CASE N" and its total is N ticks' worth.
	read -r update idle < <(for dump in "$work"/cg.out.*; do
		awk '/^desc: Trigger: Client Request: / { kind = $5; n = $7 }
		     /^(summary|totals): / { ir = $2 }
		     END { if (kind != "") printf "%s %.0f\n", kind, ir / n }' "$dump"
	done | awk '{ cost[$1] = $2 } END { printf "%s %s\n", cost["update"], cost["idle"] }')
	rm -f "$work"/cg.out*
	# The count table's columns: case, requests, flushes, round trips, waits, allocations | idle ...
	read -r requests allocations < <("$here/with_xvfb.sh" "$bench" --counts "$updates" "$name" |
		awk -v name="$name" '$1 == name { print $2, $6 }')
	printf '%-24s %14s %14s %14s %14s\n' "$name" "$update" "$idle" "$requests" "$allocations"
done

echo
echo "System calls per update on /proc/stat, strace -c -f over $seconds s (one update a second):"
for options in "-wait -u 1" "-u 1"; do
	"$here/with_xvfb.sh" sh -c '
		"$1" $2 >/dev/null 2>&1 &
		program=$!
		sleep 3
		timeout -s INT "$3" strace -c -f -q -o "$4" -p "$program" 2>/dev/null || true
		kill "$program"
		wait "$program" 2>/dev/null || true' sh "$dovik" "$options" "$seconds" "$work/strace.txt"
	awk -v seconds="$seconds" -v options="$options" '
		/^-/ || /^% time/ || /total$/ { next }
		NF >= 5 { rate[$NF] = $4 / seconds; total += $4 / seconds }
		END {
			printf "  dovik %-12s %6.2f calls a second:", options, total
			for (name in rate) printf " %s %.2f", name, rate[name]
			printf "\n"
		}' "$work/strace.txt"
done
