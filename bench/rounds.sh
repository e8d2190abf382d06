#!/bin/bash
# SPDX-License-Identifier: BSD-2-Clause
# Runs programs side by side in rounds and prints their cost as ratios to a bare 10 ms sleep of the same round.
#
# Usage: bench/rounds.sh ROUNDS SECONDS WORK_DIR [RUN_AS...] :: NAME=COMMAND...
#
# In each round every program starts at once, each on a private Xvfb of its
# own, settles for ROUNDS_SETTLE seconds (5 by default) and is measured over
# the same SECONDS: CPU time (the
# first field of /proc/PID/task/*/schedstat) and wake-ups (voluntary and
# involuntary context switches). All of them share the machine's load alike,
# so a ratio to the floor of the same round holds where the figures themselves
# move with whatever else the machine does. The first NAME is the floor. A
# COMMAND that begins with "-" has no window and gets no Xvfb; one that begins
# with "@" gets a private session bus (dbus-daemon) instead, with the command
# ROUNDS_SNI_HOST (a StatusNotifierItem watcher and host, bench/sni_host) on
# it, and its server's CPU is the bus daemon's, with the host's beside it in
# the round-by-round table. Prints one row
# per program: the median over the rounds of CPU ms per minute, wake-ups per
# second, the CPU ms per minute of its own Xvfb (what the client makes the X
# server do) and the ratio to the floor, then each round's ratios; the medians
# also go to WORK_DIR/rounds_summary.tsv. A second table gives each program's
# CPU ms per minute and its Xvfb's, round by round.
#
# ROUNDS_LOAD, if set, is a command started before the programs of each round
# and stopped after them, as root and with no Xvfb: a load that every program
# of the round shares, such as bench/duty_load, which keeps one core busy
# every other second so that a CPU monitor's picture changes at every update.
#
# ROUNDS_RATIOS, if set, names further ratios to print, one a line, as
# "cpu|NUMERATOR NAME|DENOMINATOR NAME" (the programs' own CPU) or
# "xserver|NUMERATOR NAME|DENOMINATOR NAME" (their X servers' CPU): each
# round's ratio of the two, taken in that round, and their median.
set -euo pipefail
rounds=$1 seconds=$2 work=$3
shift 3
run_as=()
while [ "$1" != "::" ]; do run_as+=("$1"); shift; done
shift
names=() commands=()
for entry in "$@"; do names+=("${entry%%=*}"); commands+=("${entry#*=}"); done

settle=${ROUNDS_SETTLE:-5}
pids=() xvfbs=() xvfb_of=() host_of=() load=()
stop_all() {
	local pid
	for pid in "${pids[@]}" "${xvfbs[@]}" "${load[@]}"; do kill "$pid" 2>/dev/null || true; done
	for pid in "${pids[@]}" "${xvfbs[@]}" "${load[@]}"; do
		for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
		kill -9 "$pid" 2>/dev/null || true
	done
	pids=() xvfbs=() xvfb_of=() host_of=() load=()
}
trap stop_all EXIT

# Starts a private Xvfb; sets number to its display and xvfb_pid to its process.
start_xvfb() {
	local fifo=$work/displayfd.$1
	rm -f "$fifo"
	mkfifo "$fifo"
	Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 640x480x24 3>"$fifo" >"$work/xvfb.$1.log" 2>&1 &
	xvfbs+=($!)
	xvfb_pid=$!
	number=$(timeout 30 head -n 1 "$fifo")
}

# Starts a private session bus as the programs' user, and the host on it;
# sets address, bus_pid and host_pid.
start_bus() {
	local fifo=$work/busaddress.$1
	rm -f "$fifo" "$work/bus.$1"
	mkfifo "$fifo"
	"${run_as[@]}" dbus-daemon --session --nofork --nopidfile --print-address=3 \
		--address="unix:path=$work/bus.$1" 3>"$fifo" >"$work/bus.$1.log" 2>&1 &
	xvfbs+=($!)
	bus_pid=$!
	address=$(timeout 30 head -n 1 "$fifo")
	host_pid=""
	if [ -n "${ROUNDS_SNI_HOST:-}" ]; then
		DBUS_SESSION_BUS_ADDRESS=$address "${run_as[@]}" $ROUNDS_SNI_HOST >"$work/host.$1.log" 2>&1 &
		xvfbs+=($!)
		host_pid=$!
	fi
}

cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
switches() {
	cat /proc/"$1"/task/*/status 2>/dev/null |
		awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { s += $2 } END { printf "%.0f\n", s }'
}

samples=$work/rounds.txt
: >"$samples"
for round in $(seq "$rounds"); do
	if [ -n "${ROUNDS_LOAD:-}" ]; then
		$ROUNDS_LOAD >/dev/null 2>&1 &
		load+=($!)
	fi
	for i in "${!names[@]}"; do
		command=${commands[$i]}
		host_of[$i]=""
		if [ "${command:0:1}" = "-" ]; then
			"${run_as[@]}" ${command:1} >/dev/null 2>&1 &
			xvfb_of[$i]=""
		elif [ "${command:0:1}" = "@" ]; then
			start_bus "$i"
			xvfb_of[$i]=$bus_pid
			host_of[$i]=$host_pid
			# A host that comes up after the item is told of by the bus, so nothing waits for it.
			env -u DISPLAY DBUS_SESSION_BUS_ADDRESS="$address" "${run_as[@]}" ${command:1} >/dev/null 2>&1 &
		else
			start_xvfb "$i"
			xvfb_of[$i]=$xvfb_pid
			DISPLAY=":$number" "${run_as[@]}" $command >/dev/null 2>&1 &
		fi
		pids+=($!)
	done
	sleep "$settle"
	declare -a c0 w0 x0 h0
	for i in "${!names[@]}"; do
		c0[$i]=$(cpu_ns "${pids[$i]}"); w0[$i]=$(switches "${pids[$i]}")
		x0[$i]=0 h0[$i]=0
		[ -z "${xvfb_of[$i]}" ] || x0[$i]=$(cpu_ns "${xvfb_of[$i]}")
		[ -z "${host_of[$i]}" ] || h0[$i]=$(cpu_ns "${host_of[$i]}")
	done
	t0=$(date +%s.%N)
	sleep "$seconds"
	t1=$(date +%s.%N)
	for i in "${!names[@]}"; do
		c=$(( $(cpu_ns "${pids[$i]}") - c0[i] )); w=$(( $(switches "${pids[$i]}") - w0[i] ))
		x=0 h=-1
		[ -z "${xvfb_of[$i]}" ] || x=$(( $(cpu_ns "${xvfb_of[$i]}") - x0[i] ))
		[ -z "${host_of[$i]}" ] || h=$(( $(cpu_ns "${host_of[$i]}") - h0[i] ))
		printf '%d\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$round" "$i" "${names[$i]}" "$c" "$w" "$(echo "$t1 - $t0" | bc)" "$x" "$h" >>"$samples"
	done
	stop_all
	echo "  round $round of $rounds done" >&2
done

awk -F'\t' -v rounds="$rounds" -v summary="$work/rounds_summary.tsv" -v wanted="${ROUNDS_RATIOS:-}" '
	function median(list, n,    i, j, t, a) {
		n = split(list, a, " ")
		for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
		return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
	}
	{
		ms = $4 / 1e6 / $6 * 60; wake = $5 / $6; xms = $7 / 1e6 / $6 * 60
		if ($2 == 0) floor[$1] = ms
		cpu[$2] = cpu[$2] " " ms; wakes[$2] = wakes[$2] " " wake; xcpu[$2] = xcpu[$2] " " xms
		name[$2] = $3; index_of[$3] = $2; row[$1, $2] = ms; xrow[$1, $2] = xms
		hrow[$1, $2] = $8 < 0 ? -1 : $8 / 1e6 / $6 * 60
		if ($2 + 1 > n) n = $2 + 1
	}
	END {
		printf "%-36s %10s %10s %11s %9s  %s\n", "program", "CPU ms/min", "wakeups/s", "Xvfb ms/min", "÷ floor", "÷ floor, round by round"
		for (i = 0; i < n; i++) {
			ratios = ""; each = ""
			for (r = 1; r <= rounds; r++) { ratios = ratios " " row[r, i] / floor[r]; each = each sprintf(" %.2f", row[r, i] / floor[r]) }
			printf "%-36s %10.1f %10.2f %11.1f %8.2fx %s\n", name[i], median(cpu[i]), median(wakes[i]), median(xcpu[i]), median(ratios), each
			printf "%s\t%.1f\t%.2f\t%.3f\t%.1f\n", name[i], median(cpu[i]), median(wakes[i]), median(ratios), median(xcpu[i]) >summary
		}
		printf "\n%-36s  %s\n", "program", "CPU ms/min (its Xvfb or bus ms/min) [the host ms/min], round by round"
		for (i = 0; i < n; i++) {
			each = ""
			for (r = 1; r <= rounds; r++) {
				each = each sprintf(" %7.1f (%4.1f)", row[r, i], xrow[r, i])
				if (hrow[r, i] >= 0) each = each sprintf(" [%4.1f]", hrow[r, i])
			}
			printf "%-36s %s\n", name[i], each
		}
		lines = split(wanted, asked, "\n")
		for (k = 1; k <= lines; k++) {
			if (split(asked[k], part, "|") != 3) continue
			if (!(part[2] in index_of) || !(part[3] in index_of)) { printf "(no such programs: %s)\n", asked[k]; continue }
			a = index_of[part[2]]; b = index_of[part[3]]; ratios = ""; each = ""
			for (r = 1; r <= rounds; r++) {
				top = part[1] == "xserver" ? xrow[r, a] : row[r, a]
				bottom = part[1] == "xserver" ? xrow[r, b] : row[r, b]
				q = bottom > 0 ? top / bottom : 0
				ratios = ratios " " q; each = each sprintf(" %.2f", q)
			}
			if (k == 1 || !printed) { printf "\n%-70s %8s  %s\n", "ratio, taken in each round", "median", "round by round"; printed = 1 }
			label = (part[1] == "xserver" ? "X server CPU for " : "CPU of ") part[2] " ÷ " (part[1] == "xserver" ? "for " : "") part[3]
			printf "%-70s %7.2fx %s\n", label, median(ratios), each
			printf "ratio\t%s\t%.3f\t%s\n", label, median(ratios), each >summary
		}
	}' "$samples"
