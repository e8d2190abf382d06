#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Runs dovik -sni in a status notifier panel (xfce4-panel, lxqt-panel or
# mate-panel) on a private Xvfb, HOME and session bus under the scripted load
# of scripts/fixture-load.sh, and saves the part of the panel round the icon
# as a PNG enlarged so that its pixels show.
# usage: scripts/sni-screenshot.sh PANEL OUTPUT.png [SECONDS [ENLARGEMENT]]
# The binary is build/dovik, or $DOVIK when set.
set -eu
cd "$(dirname "$0")/.."
usage="usage: $0 xfce4-panel|lxqt-panel|mate-panel OUTPUT.png [SECONDS [ENLARGEMENT]]"
panel_name=${1:?$usage}
output=${2:?$usage}
seconds=${3:-50}
enlargement=${4:-3}

dovik=${DOVIK:-build/dovik}
[ -x "$dovik" ] || { echo "no dovik binary at $dovik: build it first" >&2; exit 1; }

# What it starts, each ended by its pid (the panel and the bus with their sessions).
applet="" server="" panel="" fixture="" bus=""
work=$(mktemp -d)
trap 'kill $applet $fixture 2>/dev/null || true; [ -z "$panel" ] || kill -- -$panel 2>/dev/null || true; [ -z "$bus" ] || kill -- -$bus 2>/dev/null || true; kill $server 2>/dev/null || true; rm -rf "$work"' EXIT
home=$work/home
mkdir -p "$home/.config/xfce4/xfconf/xfce-perchannel-xml" "$home/.config/lxqt" "$home/run"
chmod 700 "$home/run"
cp tests/sni/hosts/xfce4-panel.xml "$home/.config/xfce4/xfconf/xfce-perchannel-xml/"
cp tests/sni/hosts/lxqt-panel.conf "$home/.config/lxqt/panel.conf"
Xvfb -displayfd 3 -screen 0 640x200x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
DISPLAY=":$(cat "$work/display")"
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home/run NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
export DISPLAY HOME XDG_CONFIG_HOME XDG_RUNTIME_DIR NO_AT_BRIDGE GSETTINGS_BACKEND
setsid dbus-daemon --session --nofork --nopidfile --print-address=3 --address="unix:path=$work/bus" \
	3>"$work/address" >"$work/bus.log" 2>&1 &
bus=$!
for _ in $(seq 100); do [ -s "$work/address" ] && break; sleep 0.1; done
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/address")
export DBUS_SESSION_BUS_ADDRESS

case "$panel_name" in
	xfce4-panel) setsid xfce4-panel --disable-wm-check >"$work/panel.log" 2>&1 & ;;
	lxqt-panel) setsid lxqt-panel --config "$home/.config/lxqt/panel.conf" >"$work/panel.log" 2>&1 & ;;
	mate-panel) setsid mate-panel >"$work/panel.log" 2>&1 & ;;
	*) echo "$usage" >&2; exit 2 ;;
esac
panel=$!
scripts/fixture-load.sh "$work/stat" 2 &
fixture=$!
for _ in $(seq 100); do [ -s "$work/stat" ] && break; sleep 0.1; done
# Without DISPLAY: the icon needs only the bus.
env -u DISPLAY "$dovik" -sni -dev "$work/stat" >"$work/dovik.log" &
applet=$!
sleep "$seconds"
# The icon is where the panel's top rows show the tile's face, #303030; the
# picture takes it with 24 columns of the panel on each side.
import -window root -crop "640x34+0+0" +repage "$work/strip.png"
span=$(convert "$work/strip.png" -depth 8 txt:- | awk -F'[,:]' '/#303030/ { if (min == "" || $1 < min) min = $1; if ($1 > max) max = $1 } END { print min, max }')
set -- $span
[ $# -eq 2 ] || { echo "no icon in $panel_name's top rows" >&2; cat "$work/dovik.log" "$work/panel.log" >&2; exit 1; }
left=$(($1 > 24 ? $1 - 24 : 0))
width=$(($2 - left + 25))
import -window root -crop "${width}x34+$left+0" +repage "$work/shot.png"
convert "$work/shot.png" -filter point -resize "$((enlargement * 100))%" "$output"
echo "saved $output: dovik -sni in $panel_name, ${enlargement} times enlarged"
