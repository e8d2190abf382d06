#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Runs dovik -tray in trayer's system tray on a private Xvfb under the
# scripted load of scripts/fixture-load.sh, and saves the panel round the
# icon as a PNG, enlarged so that its pixels show.
# usage: scripts/tray-screenshot.sh OUTPUT.png SIZE [SECONDS [ENLARGEMENT]]
# The icon is SIZE x SIZE (trayer gives its icons the panel's height less 2
# and the width they ask for); the binary is build/dovik, or $DOVIK when set.
set -eu
cd "$(dirname "$0")/.."
output=${1:?usage: $0 OUTPUT.png SIZE [SECONDS [ENLARGEMENT]]}
size=${2:?usage: $0 OUTPUT.png SIZE [SECONDS [ENLARGEMENT]]}
seconds=${3:-50}
enlargement=${4:-4}

dovik=${DOVIK:-build/dovik}
[ -x "$dovik" ] || { echo "no dovik binary at $dovik: build it first" >&2; exit 1; }

applet=""
server=""
panel=""
fixture=""
work=$(mktemp -d)
trap 'kill $applet $panel $fixture $server 2>/dev/null || true; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 640x200x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
DISPLAY=":$(cat "$work/display")"
export DISPLAY

scripts/fixture-load.sh "$work/stat" 2 &
fixture=$!
for _ in $(seq 100); do [ -s "$work/stat" ] && break; sleep 0.1; done
trayer --edge top --align left --height $((size + 2)) --widthtype request --tint 0x404040 --transparent false \
	>"$work/trayer.log" 2>&1 &
panel=$!
"$dovik" -tray -size "$size" -dev "$work/stat" >"$work/dovik.log" &
applet=$!
icon=""
for _ in $(seq 100); do
	icon=$(xwininfo -root -tree 2>/dev/null | awk '/\("dovik" "DOVIK"\)/ && $0 !~ /\+0\+0 +\+0\+0/ {print $1; exit}')
	[ -n "$icon" ] && break
	sleep 0.1
done
[ -n "$icon" ] || { echo "the icon did not dock on $DISPLAY" >&2; cat "$work/dovik.log" "$work/trayer.log" >&2; exit 1; }
sleep "$seconds"
# The icon and 4 pixels of the panel round it.
x=$(xwininfo -id "$icon" | awk '/Absolute upper-left X/ {print $4}')
y=$(xwininfo -id "$icon" | awk '/Absolute upper-left Y/ {print $4}')
margin=4
left=$((x > margin ? x - margin : 0))
top=$((y > margin ? y - margin : 0))
import -window root -crop "$((size + 2 * margin))x$((size + 2 * margin))+$left+$top" +repage "$work/shot.png"
convert "$work/shot.png" -filter point -resize "$((enlargement * 100))%" "$output"
echo "saved $output: a ${size}x${size} tray icon, ${enlargement} times enlarged"
