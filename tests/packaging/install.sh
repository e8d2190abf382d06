#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# cmake --install into a DESTDIR under a chosen prefix puts the program, its
# manual page and its documents under that prefix and nowhere else, with no
# set-ID bit.
# usage: install.sh BUILD_DIR SOURCE_DIR VERSION
set -eu
build_dir=${1:?usage: $0 BUILD_DIR SOURCE_DIR VERSION}
source_dir=${2:?usage: $0 BUILD_DIR SOURCE_DIR VERSION}
version=${3:?usage: $0 BUILD_DIR SOURCE_DIR VERSION}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

destdir="$work/stage"
prefix=/opt/dovik-test
DESTDIR="$destdir" cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1 ||
	{ cat "$work/install.log"; echo "FAIL: cmake --install failed"; exit 1; }
root="$destdir$prefix"

[ -x "$root/bin/dovik" ] || fail "no executable bin/dovik under the prefix"
cmp -s "$build_dir/dovik.1" "$root/share/man/man1/dovik.1" ||
	fail "share/man/man1/dovik.1 is missing or differs from the page the build made"
# The user's README: the sections about using the program, none of the
# contributor's commands, and the screenshot it shows beside it.
readme="$root/share/doc/dovik/README.md"
if [ -f "$readme" ]; then
	for section in "What the tile shows" "Running it" "### Options" "Counter sources" "Troubleshooting"; do
		grep -q "^#* *$section\$" "$readme" || fail "the installed README has no section $section"
	done
	for contributor in "scripts/start.sh" "scripts/run-tests.sh" "## For contributors" "## Install"; do
		! grep -qF "$contributor" "$readme" || fail "the installed README speaks of $contributor"
	done
	grep -qF '](screenshot.png)' "$readme" || fail "the installed README does not show screenshot.png"
else
	fail "no share/doc/dovik/README.md"
fi
cmp -s "$source_dir/docs/screenshot.png" "$root/share/doc/dovik/screenshot.png" ||
	fail "share/doc/dovik/screenshot.png is missing or differs from docs/screenshot.png"
# The licence, whole, in the copyright file.
copyright="$root/share/doc/dovik/copyright"
[ -f "$copyright" ] || fail "no share/doc/dovik/copyright"
sed -n '/^Redistribution/,$p' "$source_dir/LICENSE" >"$work/terms"
sed -n '/^ Redistribution/,$p' "$copyright" 2>/dev/null | sed 's/^ //; s/^\.$//' >"$work/copied"
cmp -s "$work/terms" "$work/copied" || fail "the copyright file does not carry the terms of LICENSE"
grep -q "^dovik ($version) " "$root/share/doc/dovik/changelog" 2>/dev/null ||
	fail "share/doc/dovik/changelog has no entry for $version"

# Nothing lands outside DESTDIR + prefix.
outside=$(find "$destdir" ! -type d | grep -v "^$root/" || true)
[ -z "$outside" ] || fail "installed outside the prefix: $outside"

setid=$(find "$destdir" -perm /6000)
[ -z "$setid" ] || fail "set-ID bit on: $(ls -l $setid)"

if [ -x "$root/bin/dovik" ]; then
	line=$("$root/bin/dovik" -V) || fail "the installed dovik -V exited with $?"
	[ "$line" = "dovik : Quellmark CPU usage statistics monitor version $version" ] ||
		fail "the installed dovik -V printed: $line"
fi
MANPATH="$root/share/man" man -w dovik >"$work/where" 2>&1 || fail "man does not find the page under the prefix"

[ "$status" -eq 0 ] && echo "installed under $prefix: $(cd "$destdir" && find . ! -type d | sort | tr '\n' ' ')"
exit "$status"
