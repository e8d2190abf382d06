#!/bin/bash
# SPDX-License-Identifier: BSD-2-Clause
# Allocations of dovik -sni's loop, per update: with no panel on the bus, and with one that reads each new icon and tooltip.
#
# Usage: bench/sni_allocations.sh BUILD_DIR [SECONDS]
#
# Runs dovik -sni -wait -u 1 under the counting preload (bench/call_counts.cpp,
# built as libdovik_count.so in BUILD_DIR/bench), which counts from the
# first sleep of the loop on, on a private session bus, with one core kept
# busy every other second so that the picture changes at every update.
# First with no watcher (nothing is sent or read but the signals nobody
# asked for), then with bench/sni_host, which registers the item and asks
# for IconPixmap at each NewIcon and for ToolTip at each NewToolTip: every
# message then costs what libdbus allocates for it, which after the first
# messages is mostly nothing: it keeps freed messages for the next ones.
# Prints the loop's sleeps (one per update under -wait, and one more for
# each wake-up by the bus), the allocations and their number per second.
set -euo pipefail
build=$(realpath "${1:?usage: $0 BUILD_DIR [SECONDS]}")
seconds=${2:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
pids=()
stop_all() {
	local pid
	for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
	pids=()
}
trap 'stop_all; rm -rf "$work"' EXIT
cc -O2 -o "$work/duty_load" "$root/bench/duty_load.c"
cc -O2 -o "$work/sni_host" "$root/bench/sni_host.c" $(pkg-config --cflags --libs dbus-1)

# The counters of the count file: ticks, opens, allocations, ... as 64-bit words.
counts() { od -An -t u8 -N 24 "$1" | tr -s ' ' | sed 's/^ //'; }

run() {  # $1 label, $2 "host" or "none"
	dbus-daemon --session --nofork --nopidfile --print-address=3 --address="unix:path=$work/bus.$2" \
		3>"$work/address" >/dev/null 2>&1 &
	pids+=($!)
	for _ in $(seq 100); do [ -s "$work/address" ] && break; sleep 0.1; done
	local address
	address=$(head -n 1 "$work/address")
	if [ "$2" = host ]; then
		DBUS_SESSION_BUS_ADDRESS=$address "$work/sni_host" >/dev/null 2>&1 &
		pids+=($!)
		sleep 0.5
	fi
	"$work/duty_load" >/dev/null 2>&1 &
	pids+=($!)
	env -u DISPLAY DBUS_SESSION_BUS_ADDRESS="$address" LD_PRELOAD="$build/bench/libdovik_count.so" \
		DOVIK_COUNT_FILE="$work/counts.$2" DOVIK_COUNT_SKIP=3 "$build/dovik" -sni -wait -u 1 >/dev/null 2>&1 &
	pids+=($!)
	sleep 5
	read -r t0 _ a0 < <(counts "$work/counts.$2")
	sleep "$seconds"
	read -r t1 _ a1 < <(counts "$work/counts.$2")
	stop_all
	rm -f "$work/address"
	awk -v label="$1" -v t=$((t1 - t0)) -v a=$((a1 - a0)) \
		-v s="$seconds" 'BEGIN { printf "%-44s %6d sleeps %7d allocations %7.2f per second\n", label, t, a, a / s }'
}

run "-sni -wait -u 1, no panel" none
run "-sni -wait -u 1, a panel that reads each icon" host
