#!/bin/sh
# With -DDOVIK_INSTALL_SETGID_KMEM=ON (for a FreeBSD package that wants the
# libkvm fallback) the program is installed mode 2555, group kmem; when the
# install may not change the group, the mode is still set and a warning tells
# the packager to record the group in the package.
# usage: install_setgid_kmem.sh SOURCE_DIR
set -eu
source_dir=${1:?usage: $0 SOURCE_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

# A build of its own: the option is a configure-time choice.
{
	cmake -S "$source_dir" -B "$work/build" -DDOVIK_TESTS=OFF -DDOVIK_INSTALL_SETGID_KMEM=ON &&
		cmake --build "$work/build" --target dovik -j2
} >"$work/build.log" 2>&1 || { cat "$work/build.log"; echo "FAIL: the build failed"; exit 1; }
DESTDIR="$work/stage" cmake --install "$work/build" --prefix /usr >"$work/install.log" 2>&1 ||
	{ cat "$work/install.log"; echo "FAIL: cmake --install failed"; exit 1; }
binary="$work/stage/usr/bin/dovik"

mode=$(stat -c %a "$binary")
[ "$mode" = 2555 ] || fail "bin/dovik has mode $mode, not 2555"
group=$(stat -c %G "$binary")
if [ "$(id -u)" -eq 0 ] && getent group kmem >/dev/null; then
	[ "$group" = kmem ] || fail "bin/dovik has group $group, not kmem"
	! grep -q 'could not give' "$work/install.log" || fail "warned although the group was set"
elif [ "$group" != kmem ]; then
	grep -q 'record group kmem, mode 2555' "$work/install.log" ||
		fail "group $group and no warning to the packager: $(cat "$work/install.log")"
fi
# The rest is installed as usual, without set-ID bits.
others=$(find "$work/stage" -perm /6000 ! -path "$binary")
[ -z "$others" ] || fail "set-ID bit on: $others"
[ -f "$work/stage/usr/share/man/man1/dovik.1" ] || fail "no manual page"

[ "$status" -eq 0 ] && echo "bin/dovik installed $(stat -c '%a %G' "$binary")"
exit "$status"
