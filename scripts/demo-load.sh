#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Puts a changing load on CPU 0 (user, nice, system, idle in turn) so that a
# screenshot taken with -cpu 0 shows every segment; runs until killed.
set -eu
phase=${1:-3}
pid=""
trap 'kill $pid 2>/dev/null || true; exit 0' INT TERM
spin() { exec taskset -c 0 sh -c 'while :; do :; done'; }
# Runs the named load for one phase, in the background so the trap can end it.
run_phase() {
	case $1 in
		user) (spin) >/dev/null 2>&1 & pid=$! ;;
		nice) (exec nice -n 19 taskset -c 0 sh -c 'while :; do :; done') >/dev/null 2>&1 & pid=$! ;;
		system) taskset -c 0 dd if=/dev/zero of=/dev/null bs=1M >/dev/null 2>&1 & pid=$! ;;
		idle) ;;
	esac
	sleep "$phase"
	[ -z "$pid" ] || kill "$pid" 2>/dev/null || true
	pid=""
}
while :; do
	for load in user nice system idle; do run_phase $load; done
done
