#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Saves a picture of a fleet's tile: three machines under a scripted load, read by a Prometheus server, and one that is down.
# usage: scripts/fleet-screenshot.sh OUTPUT.png [SECONDS [SCALE [dovik options...]]]
# Each machine is a node exporter on 127.0.0.1 reading a counter file of
# its own (scripts/fixture-load.sh: 4, 8 and 2 CPUs); a fourth target, where
# nothing listens, is the machine that is down. Prometheus scrapes them
# every second, and dovik -dev http://.../api/v1/query -tooltip shows the
# fleet with the pointer on it (scripts/screenshot.sh, DOVIK_HOVER=1) after
# SECONDS (70 by default, so that the minute of rates is full).
set -eu
cd "$(dirname "$0")/.."
output=${1:?usage: $0 OUTPUT.png [SECONDS [SCALE [options...]]]}
seconds=${2:-70}
scale=${3:-2}
[ $# -ge 3 ] && shift 3 || shift $#
work=$(mktemp -d)
pids=""
trap 'kill $pids 2>/dev/null || true; rm -rf "$work"' EXIT

# The port a program says it listens on, from its log.
port_of() {
	for _ in $(seq 100); do
		port=$(sed -n 's/.*msg="Listening on" address=127.0.0.1:\([0-9]*\).*/\1/p' "$1")
		[ -n "$port" ] && { echo "$port"; return; }
		sleep 0.1
	done
	echo "no port in $1:" >&2
	cat "$1" >&2
	exit 1
}

targets=""
for machine in a:4 b:8 c:2; do
	name=${machine%:*}
	mkdir "$work/$name"
	scripts/fixture-load.sh "$work/$name/stat" "${machine#*:}" &
	pids="$pids $!"
	for _ in $(seq 100); do [ -s "$work/$name/stat" ] && break; sleep 0.1; done
	prometheus-node-exporter --web.listen-address=127.0.0.1:0 --path.procfs="$work/$name" \
		--collector.disable-defaults --collector.cpu 2>"$work/$name.log" &
	pids="$pids $!"
	targets="$targets'127.0.0.1:$(port_of "$work/$name.log")', "
done
cat >"$work/prometheus.yml" <<CONFIG
global: {scrape_interval: 1s, scrape_timeout: 1s}
scrape_configs:
  - job_name: node
    static_configs:
      - targets: [$targets'127.0.0.1:1']
CONFIG
prometheus --config.file="$work/prometheus.yml" --storage.tsdb.path="$work/tsdb" \
	--web.listen-address=127.0.0.1:0 2>"$work/prometheus.log" &
pids="$pids $!"
url="http://127.0.0.1:$(port_of "$work/prometheus.log")/api/v1/query"
DOVIK_HOVER=1 scripts/screenshot.sh "$output" "$seconds" "$scale" -dev "$url" -tooltip "$@"
