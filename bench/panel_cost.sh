#!/bin/bash
# SPDX-License-Identifier: BSD-2-Clause
# What one update of the icon costs in a real panel: -sni over D-Bus beside -tray over XEmbed, in xfce4-panel at 24 pixels.
#
# Usage: bench/panel_cost.sh DOVIK SECONDS [ROUNDS]
#
# Each round runs, one after the other, the same panel (xfce4-panel, whose
# status tray shows both kinds of icon, held to 24 pixels by the config of
# tests/sni/hosts) on a private Xvfb, HOME and session bus, with one dovik:
# first "dovik -sni -wait -u 1", then "dovik -tray -size 24 -wait -u 1". One
# core is kept busy every other second (bench/duty_load.c, built here), so
# that the picture changes at every update. After 10 s to settle it measures
# SECONDS of CPU time (the first field of /proc/PID/task/*/schedstat) of
# dovik, of the X server, of the bus daemon and of the panel with every
# process of its session (xfce4-panel's plugins run in a wrapper process of
# their own), and prints them as ms per minute and as ms per update. For
# -sni it also counts the bytes dovik writes to the bus per update (strace
# of its sendmsg calls over 20 s, in a run of its own). Everything it starts
# is ended by its pid.
set -euo pipefail
dovik=$(realpath "${1:?usage: $0 DOVIK SECONDS [ROUNDS]}")
seconds=${2:?usage: $0 DOVIK SECONDS [ROUNDS]}
rounds=${3:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
pids=()
stop_all() {
	local pid
	for pid in "${pids[@]}"; do kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true; done
	sleep 0.5
	for pid in "${pids[@]}"; do kill -9 -- "-$pid" 2>/dev/null || kill -9 "$pid" 2>/dev/null || true; done
	pids=()
}
trap 'stop_all; rm -rf "$work"' EXIT
cc -O2 -o "$work/duty_load" "$root/bench/duty_load.c"

cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
# The CPU of every process of a session.
session_ns() {
	local total=0 pid
	for pid in $(ps -e -o pid=,sid= | awk -v s="$1" '$2 == s { print $1 }'); do
		total=$((total + $(cpu_ns "$pid")))
	done
	echo "$total"
}

# Starts Xvfb, the bus and the panel in a fresh HOME; sets display, bus_pid, panel_sid.
start_desk() {
	local home=$work/home.$1
	rm -rf "$home"
	mkdir -p "$home/.config/xfce4/xfconf/xfce-perchannel-xml" "$home/run"
	chmod 700 "$home/run"
	cp "$root/tests/sni/hosts/xfce4-panel.xml" "$home/.config/xfce4/xfconf/xfce-perchannel-xml/"
	rm -f "$work/displayfd"
	mkfifo "$work/displayfd"
	setsid Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x300x24 3>"$work/displayfd" >/dev/null 2>&1 &
	pids+=($!)
	xvfb_pid=$!
	display=:$(timeout 30 head -n 1 "$work/displayfd")
	rm -f "$work/busfd"
	mkfifo "$work/busfd"
	env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run" DISPLAY="$display" \
		setsid dbus-daemon --session --nofork --nopidfile --print-address=3 --address="unix:path=$work/bus.$1" \
		3>"$work/busfd" >/dev/null 2>&1 &
	pids+=($!)
	bus_pid=$!
	address=$(timeout 30 head -n 1 "$work/busfd")
	env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run" DISPLAY="$display" \
		DBUS_SESSION_BUS_ADDRESS="$address" NO_AT_BRIDGE=1 setsid xfce4-panel --disable-wm-check >/dev/null 2>&1 &
	pids+=($!)
	panel_sid=$!
	for _ in $(seq 300); do
		dbus-send --bus="$address" --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
			string:org.kde.StatusNotifierWatcher 2>/dev/null | grep -q true && break
		sleep 0.1
	done
}

measure() {  # $1 label, rest: dovik's arguments
	local label=$1
	shift
	runs=$((runs + 1))
	start_desk "$runs"
	env -u DISPLAY DBUS_SESSION_BUS_ADDRESS="$address" DISPLAY="$display" setsid "$dovik" "$@" >/dev/null 2>&1 &
	pids+=($!)
	local dovik_pid=$!
	"$work/duty_load" >/dev/null 2>&1 &
	pids+=($!)
	sleep 10
	local d0 x0 b0 p0 d1 x1 b1 p1
	d0=$(cpu_ns "$dovik_pid"); x0=$(cpu_ns "$xvfb_pid"); b0=$(cpu_ns "$bus_pid"); p0=$(session_ns "$panel_sid")
	sleep "$seconds"
	d1=$(cpu_ns "$dovik_pid"); x1=$(cpu_ns "$xvfb_pid"); b1=$(cpu_ns "$bus_pid"); p1=$(session_ns "$panel_sid")
	stop_all
	awk -v label="$label" -v s="$seconds" -v d=$((d1 - d0)) -v x=$((x1 - x0)) -v b=$((b1 - b0)) -v p=$((p1 - p0)) 'BEGIN {
		printf "%-32s %9.1f %9.1f %9.1f %9.1f   %7.3f %7.3f %7.3f %7.3f\n", label,
			d / 1e6 / s * 60, x / 1e6 / s * 60, b / 1e6 / s * 60, p / 1e6 / s * 60,
			d / 1e6 / s, x / 1e6 / s, b / 1e6 / s, p / 1e6 / s }'
}

runs=0
printf "%-32s %9s %9s %9s %9s   %7s %7s %7s %7s\n" "ms per minute | ms per update" dovik Xvfb bus panel dovik Xvfb bus panel
for round in $(seq "$rounds"); do
	measure "-sni -wait -u 1 (round $round)" -sni -wait -u 1
	# The same icon size in the XEmbed tray: the panel's 24.
	measure "-tray -size 24 -wait -u 1 ($round)" -tray -size 24 -wait -u 1
done

# Bytes dovik writes to the bus per update, over 20 updates.
start_desk bytes
env -u DISPLAY DBUS_SESSION_BUS_ADDRESS="$address" setsid strace -f -e trace=sendmsg -o "$work/sendmsg.txt" \
	"$dovik" -sni -wait -u 1 >/dev/null 2>&1 &
pids+=($!)
"$work/duty_load" >/dev/null 2>&1 &
pids+=($!)
sleep 5
before=$(awk -F'= ' '/sendmsg/ && $NF + 0 > 0 { s += $NF } END { print s + 0 }' "$work/sendmsg.txt")
sleep 20
after=$(awk -F'= ' '/sendmsg/ && $NF + 0 > 0 { s += $NF } END { print s + 0 }' "$work/sendmsg.txt")
stop_all
echo "bytes dovik -sni writes to the bus per update (xfce4-panel reading it): $(( (after - before) / 20 ))"
