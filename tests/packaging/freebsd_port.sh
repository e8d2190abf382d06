#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# The FreeBSD port in packaging/freebsd/sysutils/dovik: its pkg-plist lists
# exactly what cmake --install stages, and its version and licence are the
# project's. The ports framework itself is not here: the plist is read as it
# would read it, with DOCSDIR share/doc/dovik and the manual page compressed.
# usage: freebsd_port.sh BUILD_DIR SOURCE_DIR VERSION
set -eu
usage="usage: $0 BUILD_DIR SOURCE_DIR VERSION"
build_dir=${1:?$usage}
source_dir=${2:?$usage}
version=${3:?$usage}
port="$source_dir/packaging/freebsd/sysutils/dovik"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

for file in Makefile pkg-descr pkg-plist; do
	[ -s "$port/$file" ] || { echo "FAIL: the port has no $file"; exit 1; }
done
# A variable of the port's Makefile: "NAME=<tabs>value".
variable() {
	sed -n "s/^$1=[[:space:]]*//p" "$port/Makefile"
}

# What the install stages, under the ports' prefix.
prefix=/usr/local
DESTDIR="$work/stage" cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1 ||
	{ cat "$work/install.log"; echo "FAIL: cmake --install failed"; exit 1; }
(cd "$work/stage$prefix" && find . ! -type d | sed 's|^\./||' | sort) >"$work/staged"
# The plist as the framework reads it: the DOCS lines kept (the option is on
# by default), DOCSDIR share/doc/PORTNAME, and a manual page listed with the
# .gz the framework gives it when it compresses the staged page.
docsdir="share/doc/$(variable PORTNAME)"
grep -v '^@' "$port/pkg-plist" | sed "s|%%PORTDOCS%%||; s|%%DOCSDIR%%|$docsdir|; s|^\(share/man/man[1-9]/.*\)\.gz$|\1|" |
	sort >"$work/listed"
if ! cmp -s "$work/staged" "$work/listed"; then
	fail "pkg-plist does not list what cmake --install stages (< staged, > listed):"
	diff "$work/staged" "$work/listed" || true
fi

[ "$(variable DISTVERSION)" = "$version" ] ||
	fail "the port's DISTVERSION is $(variable DISTVERSION), the project's version $version"
# The project's licence, by the name its sources and LICENSE give it, in the ports' spelling.
head -n 1 "$source_dir/LICENSE" | grep -qx 'BSD 2-Clause License' || fail "LICENSE is no longer the BSD 2-Clause licence"
grep -q '^// SPDX-License-Identifier: BSD-2-Clause$' "$source_dir/control/main.cpp" ||
	fail "control/main.cpp no longer names BSD-2-Clause"
[ "$(variable LICENSE)" = BSD2CLAUSE ] || fail "the port's LICENSE is $(variable LICENSE), the project's BSD2CLAUSE"
[ "$(variable LICENSE_FILE)" = '${WRKSRC}/LICENSE' ] || fail "the port's LICENSE_FILE is not the project's LICENSE"
# What the build needs: CMake, libX11 and libXpm.
variable USES | tr ' ' '\n' | grep -qx cmake || fail "the port does not use cmake"
for library in x11 xpm; do
	variable USE_XORG | tr ' ' '\n' | grep -qx "$library" || fail "the port's USE_XORG lacks $library"
done
[ "$status" -eq 0 ] && echo "the port of dovik $version lists the $(wc -l <"$work/staged") installed files"
exit "$status"
