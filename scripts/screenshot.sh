#!/bin/sh
# Runs dovik for a few seconds on a private Xvfb and saves the tile as a PNG.
# usage: scripts/screenshot.sh OUTPUT.png [SECONDS [SCALE [dovik options...]]]
# The binary is build/dovik, or $DOVIK when set. With DOVIK_DEMO_LOAD=1 a
# changing load runs on CPU 0 meanwhile (scripts/demo-load.sh): pair it with -cpu 0.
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
work=$(mktemp -d)
trap 'kill $load $applet $server 2>/dev/null || true; rm -rf "$work"' EXIT
# -displayfd: the server picks a free display and tells us which.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
DISPLAY=":$(cat "$work/display")"
export DISPLAY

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
sleep "$seconds"
# ImageMagick's import reads the window itself (xwd is not among the packages we install).
import -window "$window" -filter point -resize "$((scale * 100))%" "png:$output"
echo "saved $output"
