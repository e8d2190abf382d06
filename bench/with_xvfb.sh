#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Runs a command with DISPLAY set to a private Xvfb of its own (started with -displayfd), then stops it.
# Usage: bench/with_xvfb.sh COMMAND [ARGUMENTS...]; the command's status is the script's.
set -eu
dir=$(mktemp -d "${TMPDIR:-/tmp}/dovik-xvfb.XXXXXX")
mkfifo "$dir/displayfd"
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 640x480x24 3>"$dir/displayfd" >"$dir/xvfb.log" 2>&1 &
xvfb=$!
stop() {
	kill "$xvfb" 2>/dev/null || true
	wait "$xvfb" 2>/dev/null || true
	rm -rf "$dir"
}
trap stop EXIT
trap 'exit 129' HUP INT TERM
# The server writes its display number once it is ready; give it 30 seconds.
number=$(timeout 30 head -n 1 "$dir/displayfd" || true)
if [ -z "$number" ]; then
	echo "with_xvfb.sh: Xvfb did not start:" >&2
	cat "$dir/xvfb.log" >&2
	exit 1
fi
status=0
DISPLAY=":$number" "$@" || status=$?
exit "$status"
