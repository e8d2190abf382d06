#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Writes a counter file in /proc/stat's format for a machine of CPUS CPUs
# under a changing load, anew every second, so that dovik -dev FILE -cores has
# something to show without such a machine; runs until killed. With a third
# argument "all" the CPUs spend time in iowait, irq, softirq and steal too,
# for -iowait, -irq and -steal.
# usage: scripts/fixture-load.sh FILE CPUS [all]
set -eu
file=${1:?usage: $0 FILE CPUS [all]}
cpus=${2:?usage: $0 FILE CPUS [all]}
all=0
[ "${3:-}" = all ] && all=1
step=0
trap 'rm -f "$file.new"; exit 0' INT TERM
while :; do
	# Each second CPU i spends 100 ticks: a share of user, nice and system time
	# that moves with i and the step, the rest idle. The counters add up.
	awk -v cpus="$cpus" -v step="$step" -v all="$all" 'BEGIN {
		for (i = 0; i < cpus; i++) {
			u = 0; n = 0; s = 0; w = 0; q = 0; sq = 0; st = 0
			for (t = 1; t <= step; t++) {
				phase = (i + t) % 8
				u += (phase < 4) ? 10 * phase + 5 * (i % 3) : 5
				n += (i % 4 == 1) ? 15 : 0
				s += (phase == 6) ? 40 : 3 + i % 5
				if (all) {
					w += (phase == 2 || phase == 3) ? 20 : 2
					q += 2 + 3 * (i % 2)
					sq += 2
					st += (phase >= 5) ? 12 : 1
				}
			}
			idle = 100 * step + 100000 - u - n - s - w - q - sq - st
			line[i] = sprintf("cpu%d %d %d %d %d %d %d %d %d 0 0", i, u + 1000, n, s + 500, idle, w, q, sq, st)
			tu += u + 1000; tn += n; ts += s + 500; ti += idle; tw += w; tq += q; tsq += sq; tst += st
		}
		printf "cpu  %d %d %d %d %d %d %d %d 0 0\n", tu, tn, ts, ti, tw, tq, tsq, tst
		for (i = 0; i < cpus; i++) print line[i]
		print "intr 1 0"
		print "ctxt 2"
	}' >"$file.new"
	mv "$file.new" "$file"
	step=$((step + 1))
	sleep 1
done
