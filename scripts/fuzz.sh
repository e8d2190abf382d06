#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Builds the libFuzzer targets with clang and runs each for a bounded time, printing executions and coverage.
# usage: scripts/fuzz.sh [SECONDS]   (per target, default 60; the targets run side by side)
# A crash, a leak or a failed check stops a target: its report and input are
# printed, the input is kept under build-fuzz/artifacts/ and the script fails.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-fuzz
targets="command_line counter_file exporter_text prometheus_answer"

cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++
cmake --build "$build" -j"$(nproc)" >/dev/null

pids=""
for target in $targets; do
	# New inputs go to the build tree; the seeds in fuzz/corpus stay as they are.
	mkdir -p "$build/corpus/$target" "$build/artifacts"
	"$build/${target}_fuzz" -max_total_time="$seconds" -print_final_stats=1 -max_len=4096 \
		-timeout=10 -dict="fuzz/$target.dict" -artifact_prefix="$build/artifacts/$target-" \
		"$build/corpus/$target" "fuzz/corpus/$target" >"$build/$target.log" 2>&1 &
	pids="$pids $!"
done

failed=0
passed=0
set -- $pids
for target in $targets; do
	pid=$1
	shift
	status=0
	wait "$pid" || status=$?
	log="$build/$target.log"
	done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 || true)
	execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
	rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
	cov=$(echo "$done_line" | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
	ft=$(echo "$done_line" | sed -n 's/.*ft: \([0-9]*\).*/\1/p')
	corp=$(echo "$done_line" | sed -n 's/.*corp: \([0-9]*\/[0-9A-Za-z]*\).*/\1/p')
	if [ "$status" -eq 0 ]; then
		passed=$((passed + 1))
		echo "fuzz $target: ${execs:-?} executions in ${seconds} s (${rate:-?}/s), cov: ${cov:-?} ft: ${ft:-?} corpus: ${corp:-?}, no crash"
	else
		failed=$((failed + 1))
		echo "fuzz $target: FAILED (status $status) after ${execs:-?} executions; report:"
		grep -v '^"' "$log" | tail -n 60
		ls -1 "$build/artifacts/$target-"* 2>/dev/null | sed 's/^/  input kept: /' || true
	fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
