#!/bin/bash
# SPDX-License-Identifier: BSD-2-Clause
# The cost of the remote counters: dovik -wait -u 1 -dev URL beside the read floor for HTTP, in the same seconds.
#
# Usage: bench/remote_rounds.sh BUILD_DIR [SECONDS]
#
# Starts Debian's prometheus-node-exporter on 127.0.0.1 (a port it picks),
# then runs side by side for SECONDS (60 by default): dovik -wait -u 1 -dev
# http://.../metrics on a private Xvfb, and bench/http_floor.c, which only
# fetches the same URL once a second with the same library. It prints for
# each the CPU time per second (from /proc/PID/schedstat, start-up left
# out), the resident memory at the start and the end, and then, traced one
# after the other with strace -c -f, the system calls per second; the
# exporter's own CPU per scrape; dovik's allocations per update (the
# bench's counting preload); and the remote source's memory over 10,000
# fetches back to back (dovik_remote_fetch_bench).
set -euo pipefail
build=$1
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/dovik-remote-rounds.XXXXXX")
pids=()
cleanup() {
	for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
	for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
	rm -rf "$work"
}
trap cleanup EXIT

cc -O2 -Wall -o "$work/http_floor" "$here/http_floor.c" -lcurl

prometheus-node-exporter --web.listen-address=127.0.0.1:0 2>"$work/exporter.log" &
exporter=$!
pids+=("$exporter")
for _ in $(seq 100); do
	port=$(sed -n 's/.*msg="Listening on" address=127.0.0.1:\([0-9]*\).*/\1/p' "$work/exporter.log")
	[ -n "$port" ] && break
	sleep 0.1
done
[ -n "$port" ] || { echo "the exporter did not start:"; cat "$work/exporter.log"; exit 1; }
url="http://127.0.0.1:$port/metrics"
echo "exporter on $url (real /proc, default collectors; dovik asks for ?collect[]=cpu); load $(cut -d' ' -f1-3 /proc/loadavg)"

# CPU nanoseconds a process has run.
cpu_ns() { cut -d' ' -f1 "/proc/$1/schedstat"; }
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
# The first child of a shell's pid, the program with_xvfb.sh started.
program_of() {
	for _ in $(seq 100); do
		local child
		child=$(pgrep -P "$1" -x "$2" || true)
		[ -n "$child" ] && { echo "$child"; return; }
		sleep 0.1
	done
}

"$here/with_xvfb.sh" "$build/dovik" -wait -u 1 -dev "$url" >"$work/dovik.out" 2>&1 &
dovik_shell=$!
pids+=("$dovik_shell")
"$work/http_floor" "$url?collect%5B%5D=cpu" $((seconds + 60)) >"$work/floor.out" &
floor=$!
pids+=("$floor")
sleep 3
dovik=$(program_of "$dovik_shell" dovik)
[ -n "$dovik" ] || { echo "dovik did not start"; cat "$work/dovik.out"; exit 1; }
d0=$(cpu_ns "$dovik"); f0=$(cpu_ns "$floor"); e0=$(cpu_ns "$exporter")
dr0=$(rss_kib "$dovik"); fr0=$(rss_kib "$floor")
sleep "$seconds"
d1=$(cpu_ns "$dovik"); f1=$(cpu_ns "$floor"); e1=$(cpu_ns "$exporter")
dr1=$(rss_kib "$dovik"); fr1=$(rss_kib "$floor")
printf '%-34s %14s %12s %12s\n' "program" "CPU us/second" "RSS start" "RSS end"
printf '%-34s %14.0f %9s KiB %9s KiB\n' "dovik -wait -u 1 -dev $url" "$(( (d1 - d0) / seconds ))e-3" "$dr0" "$dr1"
printf '%-34s %14.0f %9s KiB %9s KiB\n' "http floor (libcurl, 1/s)" "$(( (f1 - f0) / seconds ))e-3" "$fr0" "$fr1"
# Two fetches a second reached the exporter: dovik's and the floor's.
printf 'exporter: %.0f us of CPU per scrape of ?collect[]=cpu\n' "$(( (e1 - e0) / (2 * seconds) ))e-3"

echo
echo "System calls per second (one fetch, one update), strace -c -f over 20 s each:"
for who in dovik floor; do
	pid=$dovik; [ "$who" = floor ] && pid=$floor
	timeout -s INT 20 strace -c -f -q -o "$work/$who.strace" -p "$pid" 2>/dev/null || true
	awk -v who="$who" '/^100.00/ || /total/ { print who ": " $4 / 20 " calls a second" }' "$work/$who.strace"
	sed -n '3,12p' "$work/$who.strace" | awk '{ printf "    %-16s %8.1f\n", $NF, $4 / 20 }'
done
kill "$dovik_shell" 2>/dev/null || true

echo
echo "Allocations per update (the counting preload, after 30 updates):"
DOVIK_COUNT_FILE="$work/counts" LD_PRELOAD="$build/bench/libdovik_count.so" \
	timeout 35 "$here/with_xvfb.sh" "$build/dovik" -wait -u 1 -dev "$url" >/dev/null 2>&1 &
counting=$!
pids+=("$counting")
sleep 4
first=$(od -An -t u8 -j 16 -N 8 "$work/counts" | tr -d ' ')
sleep 30
last=$(od -An -t u8 -j 16 -N 8 "$work/counts" | tr -d ' ')
echo "  $(( (last - first) / 30 )) allocations per update (libcurl's: the remote source allocates nothing of its own)"

echo
echo "The remote source's fetches back to back:"
"$build/bench/dovik_remote_fetch_bench" "$url" 10000
