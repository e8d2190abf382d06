#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# The long trial of a counter file rewritten in place: INSTANCES applets
# (default 10, of four kinds of reading) on one file that a writer truncates
# and writes anew every 3 ms, for SECONDS seconds (default 600), on a private
# Xvfb. Every minute it prints, for each applet, whether it runs, its
# anonymous memory, its descriptors and the lines of failed readings it has
# printed so far; at the end, how many ended. Needs Xvfb and python3.
# usage: scripts/rewriter-trial.sh DOVIK [SECONDS [INSTANCES]]
set -eu
dovik=${1:?usage: $0 DOVIK [SECONDS [INSTANCES]]}
seconds=${2:-600}
instances=${3:-10}
work=$(mktemp -d)
pids=""
writer=""
xvfb=""
finish() {
	for pid in $pids $writer $xvfb; do kill "$pid" 2>/dev/null || true; done
	wait 2>/dev/null || true
	rm -rf "$work"
}
trap finish EXIT INT TERM

Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
waited=0
while [ ! -s "$work/display" ]; do
	sleep 0.1
	waited=$((waited + 1))
	[ "$waited" -lt 100 ] || { echo "Xvfb did not start"; exit 1; }
done
display=:$(cat "$work/display")

# The writer: the total and two CPUs, every counter grown at each rewrite,
# truncated and written in two halves so that readers find it empty, cut
# short or changed between their reads.
file="$work/stat"
printf 'cpu 100 10 50 800 0 0 0 0 0 0\ncpu0 100 10 50 800 0 0 0 0 0 0\ncpu1 100 10 50 800 0 0 0 0 0 0\n' >"$file"
python3 - "$file" <<'PYTHON' &
import os, sys, time
path = sys.argv[1]
n = 0
while True:
    n += 1
    line = "%d %d %d %d 0 0 0 0 0 0\n" % (100 + 3 * n, 10 + n, 50 + 2 * n, 800 + 5 * n)
    text = ("cpu " + line + "cpu0 " + line + "cpu1 " + line + "intr 1\n").encode()
    fd = os.open(path, os.O_WRONLY | os.O_TRUNC)
    half = len(text) // 2
    os.write(fd, text[:half])
    os.write(fd, text[half:])
    os.close(fd)
    time.sleep(0.003)
PYTHON
writer=$!

k=0
while [ "$k" -lt "$instances" ]; do
	case $((k % 4)) in
	0) extra="" ;;
	1) extra="-cpu 1" ;;
	2) extra="-cores" ;;
	3) extra="-cores -cpu 0 -wait" ;;
	esac
	# shellcheck disable=SC2086
	"$dovik" -display "$display" -u 1 -dev "$file" $extra >"$work/out$k" 2>"$work/err$k" &
	pids="$pids $!"
	k=$((k + 1))
done

anonymous_kib() { awk '/^Anonymous:/ { print $2 }' "/proc/$1/smaps_rollup" 2>/dev/null || echo -; }
report() {
	k=0
	for pid in $pids; do
		if kill -0 "$pid" 2>/dev/null; then state=runs; else state=ENDED; fi
		fds=$(ls "/proc/$pid/fd" 2>/dev/null | wc -l)
		printf '  applet %2d (%s): %s, anonymous %s KiB, %s descriptors, %s lines of failed readings\n' \
			"$k" "$pid" "$state" "$(anonymous_kib "$pid")" "$fds" "$(wc -l <"$work/out$k")"
		k=$((k + 1))
	done
}

echo "$instances applets on $file, rewritten every 3 ms, for $seconds s"
elapsed=0
while [ "$elapsed" -lt "$seconds" ]; do
	step=60
	[ $((seconds - elapsed)) -lt "$step" ] && step=$((seconds - elapsed))
	sleep "$step"
	elapsed=$((elapsed + step))
	echo "after $elapsed s:"
	report
done
ended=0
for pid in $pids; do kill -0 "$pid" 2>/dev/null || ended=$((ended + 1)); done
echo "ended: $ended of $instances"
echo "kinds of failed readings:"
cat "$work"/out* | sed 's/.*stat: //' | sed 's/line [0-9]*/line N/' | sort | uniq -c
echo "standard error:"
cat "$work"/err*
