#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Runs dovik for a few seconds on a private Xvfb and saves the tile as a PNG.
# usage: scripts/screenshot.sh OUTPUT.png [SECONDS [SCALE [dovik options...]]]
# The binary is build/dovik, or $DOVIK when set. With DOVIK_DEMO_LOAD=1 a
# changing load runs on CPU 0 meanwhile (scripts/demo-load.sh): pair it with -cpu 0.
# With DOVIK_FIXTURE_CPUS=N dovik reads a counter file of N CPUs under a
# scripted load instead (scripts/fixture-load.sh, given with -dev): for -cores;
# DOVIK_FIXTURE_STATES=all gives that load iowait, irq, softirq and steal time too.
# With DOVIK_HOVER=1 the pointer rests on the tile, and the picture takes in
# the -tooltip popup beside it.
set -eu
cd "$(dirname "$0")/.."
output=${1:?usage: $0 OUTPUT.png [SECONDS [SCALE [options...]]]}
seconds=${2:-5}
scale=${3:-1}
[ $# -ge 3 ] && shift 3 || shift $#

dovik=${DOVIK:-build/dovik}
[ -x "$dovik" ] || { echo "no dovik binary at $dovik: build it first" >&2; exit 1; }

applet=""
server=""
load=""
fixture=""
work=$(mktemp -d)
trap 'kill $load $fixture $applet $server 2>/dev/null || true; rm -rf "$work"' EXIT
# -displayfd: the server picks a free display and tells us which.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
DISPLAY=":$(cat "$work/display")"
export DISPLAY

if [ -n "${DOVIK_FIXTURE_CPUS:-}" ]; then
	scripts/fixture-load.sh "$work/stat" "$DOVIK_FIXTURE_CPUS" ${DOVIK_FIXTURE_STATES:-} &
	fixture=$!
	for _ in $(seq 100); do [ -s "$work/stat" ] && break; sleep 0.1; done
	set -- -dev "$work/stat" "$@"
fi
"$dovik" "$@" &
applet=$!
window=""
for _ in $(seq 100); do
	window=$(xwininfo -root -tree 2>/dev/null | awk '/\("dovik" "DOVIK"\)/ {print $1; exit}')
	[ -n "$window" ] && break
	sleep 0.1
done
[ -n "$window" ] || { echo "no dovik window appeared on $DISPLAY" >&2; exit 1; }
if [ "${DOVIK_DEMO_LOAD:-0}" = 1 ]; then
	scripts/demo-load.sh 2 &
	load=$!
fi
if [ "${DOVIK_HOVER:-0}" = 1 ]; then
	xdotool mousemove --window "$window" 10 10
fi
sleep "$seconds"
if [ "${DOVIK_HOVER:-0}" = 1 ]; then
	# The tile and the popup to its right, as the screen shows them, the
	# popup's border (as wide as -scale) included. Found by its class, which
	# does not change with the figures as its name does.
	popup=$(xdotool search --classname '^dovik-tooltip$' | head -n 1)
	right=$(xwininfo -id "$popup" | awk '/Absolute upper-left X/ {x = $4} /Width/ {w = $2} /Border width/ {b = $3} END {print x + w + 2 * b}')
	bottom=$(xwininfo -id "$popup" | awk '/Absolute upper-left Y/ {y = $4} /Height/ {h = $2} /Border width/ {b = $3} END {print y + h + 2 * b}')
	tile=$(xwininfo -id "$window" | awk '/Height/ {print $2}')
	[ "$bottom" -gt "$tile" ] || bottom=$tile
	import -window root -crop "${right}x${bottom}+0+0" -filter point -resize "$((scale * 100))%" "png:$output"
else
	# ImageMagick's import reads the window itself (xwd is not among the packages we install).
	import -window "$window" -filter point -resize "$((scale * 100))%" "png:$output"
fi
echo "saved $output"
