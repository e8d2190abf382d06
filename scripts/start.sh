#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Builds dovik and starts it on $DISPLAY; with no display, runs it on a private
# Xvfb for a few seconds and saves a screenshot of the tile instead.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh start
cmake -S . -B build -DDOVIK_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target dovik
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
	exec build/dovik "$@"
fi
echo "No X display: running dovik on a private Xvfb for 5 seconds."
mkdir -p out
scripts/screenshot.sh out/dovik-tile.png 5 4 "$@"
