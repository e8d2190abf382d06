#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# The build without D-Bus (-DDOVIK_SNI=OFF, as where libdbus-1 is missing):
# it compiles and links under -Werror with the status icon's stand-in, and
# -sni then says in one line that it was not built in and ends with status 1,
# without opening any display.
# usage: without_dbus.sh SOURCE_DIR
set -eu
source_dir=${1:?usage: $0 SOURCE_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S "$source_dir" -B "$work/build" -DDOVIK_SNI=OFF -DDOVIK_TESTS=OFF -DDOVIK_BENCH=OFF -DDOVIK_WERROR=ON \
	>"$work/configure.log" 2>&1 || { echo "FAIL: the build without D-Bus does not configure"; cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" -j"$(nproc)" --target dovik >"$work/build.log" 2>&1 ||
	{ echo "FAIL: the build without D-Bus does not build"; tail -40 "$work/build.log"; exit 1; }
if readelf -d "$work/build/dovik" | grep -q 'libdbus'; then
	echo "FAIL: the build without D-Bus links libdbus"
	exit 1
fi
status=0
out=$(env -u DISPLAY "$work/build/dovik" -sni) || status=$?
expected="dovik: -sni is not built in: this dovik was built without D-Bus (libdbus-1)"
[ "$status" -eq 1 ] || { echo "FAIL: -sni ended with status $status, not 1"; exit 1; }
[ "$out" = "$expected" ] || { echo "FAIL: -sni printed '$out', not '$expected'"; exit 1; }
echo "the build without D-Bus builds, and -sni says it is not built in"
