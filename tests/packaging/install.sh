#!/bin/sh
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
cmp -s "$source_dir/README.md" "$root/share/doc/dovik/README.md" ||
	fail "share/doc/dovik/README.md is missing or differs from README.md"
# The README links to docs/...: they sit at the same place beside the installed copy.
for document in "$source_dir"/docs/*.md "$source_dir"/docs/*.png; do
	[ -e "$document" ] || continue
	name=${document##*/}
	cmp -s "$document" "$root/share/doc/dovik/docs/$name" || fail "share/doc/dovik/docs/$name is missing"
done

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
