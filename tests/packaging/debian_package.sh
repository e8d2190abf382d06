#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# The Debian package: cpack builds it with the right control fields and the
# dependencies of the libraries the program links, lintian finds nothing to
# say about it (no error, warning, informational or pedantic tag); it
# installs into a scratch dpkg root, the installed dovik runs and its manual
# page is found; removing it leaves none of its files behind. Without
# dpkg-shlibdeps, cpack stops with a message instead of making a package that
# depends on nothing. The package is made the way a packager
# makes it, from a build of the program alone (cpack builds everything in its
# tree first, which is no business of the package).
# usage: debian_package.sh SOURCE_DIR VERSION   (VERSION: the project's, from the build)
set -eu
source_dir=${1:?usage: $0 SOURCE_DIR VERSION}
version=${2:?usage: $0 SOURCE_DIR VERSION}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# dpkg looks for ldconfig and start-stop-daemon on PATH before it acts.
PATH="$PATH:/usr/sbin:/sbin"
export PATH
status=0
fail() { echo "FAIL: $*"; status=1; }

arch=$(dpkg --print-architecture)

build_dir="$work/build"
{
	cmake -S "$source_dir" -B "$build_dir" -DDOVIK_TESTS=OFF &&
		cmake --build "$build_dir" --target dovik -j2
} >"$work/build.log" 2>&1 || { cat "$work/build.log"; echo "FAIL: the build failed"; exit 1; }
(cd "$build_dir" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 || {
	cat "$work/cpack.log" "$work/out/_CPack_Packages/Linux/DEB/PreinstallOutput.log" 2>/dev/null
	echo "FAIL: cpack failed"
	exit 1
}
deb="$work/out/dovik_${version}_$arch.deb"
[ -f "$deb" ] || { ls "$work/out"; echo "FAIL: no dovik_${version}_$arch.deb"; exit 1; }

command -v lintian >/dev/null || { echo "FAIL: lintian is not installed (scripts/install-deps.sh test)"; exit 1; }
lintian -I --pedantic "$deb" >"$work/lintian.txt" 2>"$work/lintian.err" || true
if grep -q '^[EWIPX]: ' "$work/lintian.txt"; then
	fail "lintian -I --pedantic reports:"
	cat "$work/lintian.txt"
fi
grep -v 'running with root privileges is not recommended' "$work/lintian.err" >"$work/lintian.other" || true
[ ! -s "$work/lintian.other" ] || { fail "lintian failed:"; cat "$work/lintian.other"; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = dovik ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), the project is $version"
[ "$(field Section)" = x11 ] || fail "Section: $(field Section)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
field Maintainer | grep -q '^[^<]*<[^>]*@[^>]*>$' || fail "Maintainer: $(field Maintainer)"
# An address at a domain kept for examples, or a machine-made one, is a placeholder.
! field Maintainer | grep -Eq '@(example\.(com|net)|localhost)>|[.]example>|seed-' ||
	fail "Maintainer is a placeholder: $(field Maintainer)"
[ "$(field Description | wc -l)" -ge 2 ] || fail "no long description: $(field Description)"
# Every library the binary needs must come from a package it depends on.
depends=$(field Depends)
for library in $(objdump -p "$build_dir/dovik" | awk '$1 == "NEEDED" {print $2}'); do
	path=$(ldconfig -p | awk -v l="$library" '$1 == l {print $NF; exit}')
	owner=""
	# With merged /usr, dpkg may know the file under /usr only, or by its real name.
	for candidate in "$path" "/usr$path" "$(readlink -f "$path")"; do
		owner=$(dpkg -S "$candidate" 2>/dev/null | head -n1 | cut -d: -f1)
		[ -n "$owner" ] && break
	done
	[ -n "$owner" ] || { fail "no package owns $library ($path)"; continue; }
	echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx "$owner" ||
		fail "$library comes from $owner, which Depends ($depends) does not name"
done

# A scratch dpkg database; the libraries it depends on are the host's.
root="$work/root"
admin="$root/var/lib/dpkg"
mkdir -p "$admin/info" "$admin/updates"
: >"$admin/status"
dpkg_root() {
	force=--force-depends
	[ "$(id -u)" -eq 0 ] || force="$force,not-root"
	dpkg --root="$root" --admindir="$admin" --instdir="$root" "$force" --log=/dev/null "$@"
}
dpkg_root --install "$deb" >"$work/dpkg.log" 2>&1 ||
	{ cat "$work/dpkg.log"; echo "FAIL: dpkg --install failed"; exit 1; }
installed=$(dpkg-query --admindir="$admin" -W -f='${db:Status-Status} ${Version}' dovik)
[ "$installed" = "installed $version" ] || fail "dpkg-query reports: $installed"
dpkg-query --admindir="$admin" -L dovik >"$work/files"
for file in /usr/bin/dovik /usr/share/man/man1/dovik.1.gz /usr/share/doc/dovik/README.md \
	/usr/share/doc/dovik/copyright /usr/share/doc/dovik/changelog.gz; do
	grep -qx "$file" "$work/files" || fail "the package has no $file"
done
grep -v '^/usr' "$work/files" | grep -v '^/\.$' >"$work/outside" || true
[ ! -s "$work/outside" ] || fail "files outside /usr: $(cat "$work/outside")"
setid=$(find "$root" -perm /6000)
[ -z "$setid" ] || fail "set-ID bit on: $setid"

line=$("$root/usr/bin/dovik" -V) || fail "the packaged dovik -V exited with $?"
[ "$line" = "dovik : Quellmark CPU usage statistics monitor version $version" ] ||
	fail "the packaged dovik -V printed: $line"

page=$(MANPATH="$root/usr/share/man" man -w dovik 2>&1) || fail "man does not find dovik: $page"
[ "$page" = "$root/usr/share/man/man1/dovik.1.gz" ] || fail "man found $page"
MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/dovik.1.gz" 2>&1 >"$work/page.txt" |
	tee "$work/man.err"
[ ! -s "$work/man.err" ] || fail "the packaged page renders with warnings"
grep -q 'dovik - ' "$work/page.txt" || fail "the packaged page does not render"

dpkg_root --purge dovik >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "dpkg --purge failed"; }
left=""
while read -r file; do
	[ "$file" = /. ] && continue
	if [ -d "$root$file" ]; then
		# Directories stay when another package could share them; dovik's own go.
		case "$file" in /usr/share/doc/dovik*) left="$left $file" ;; esac
	elif [ -e "$root$file" ] || [ -L "$root$file" ]; then
		left="$left $file"
	fi
done <"$work/files"
[ -z "$left" ] || fail "left behind after purge:$left"
after=$(dpkg-query --admindir="$admin" -W -f='${db:Status-Status}' dovik 2>/dev/null || true)
[ -z "$after" ] || [ "$after" = not-installed ] || fail "dpkg-query still reports: $after"

# Without dpkg-shlibdeps (dpkg-dev not installed), cpack must stop and say
# why: here the program is made non-executable in a private mount namespace.
shlibdeps=$(command -v dpkg-shlibdeps || true)
if [ -n "$shlibdeps" ] && [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null; then
	: >"$work/not-a-program"
	chmod 644 "$work/not-a-program"
	result=0
	unshare -m sh -c "mount --bind '$work/not-a-program' '$shlibdeps' || exit 77
		cd '$build_dir' && cpack -G DEB -B '$work/out-without'" >"$work/without.log" 2>&1 || result=$?
	if [ "$result" -eq 77 ]; then
		echo "note: no bind mount in a private namespace: the missing-dpkg-shlibdeps case was not tried"
	else
		[ "$result" -ne 0 ] || fail "cpack made a package although dpkg-shlibdeps was missing"
		grep -q "dpkg-shlibdeps not found" "$work/without.log" ||
			{ fail "cpack without dpkg-shlibdeps did not say why it stopped:"; cat "$work/without.log"; }
		! ls "$work/out-without"/*.deb >/dev/null 2>&1 || fail "a package was left behind without dpkg-shlibdeps"
	fi
else
	echo "note: not root, or no dpkg-shlibdeps: the missing-dpkg-shlibdeps case was not tried"
fi

[ "$status" -eq 0 ] && echo "$(basename "$deb"): $(field Depends); lintian: no tags; installed, ran, removed"
exit "$status"
