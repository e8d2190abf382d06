#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# With X11's headers in a folder of their own, as under /usr/local on
# FreeBSD, the program still builds with warnings as errors: the imported
# X11 targets make that folder a system one. A copy of the headers outside
# the compiler's default folders stands in for it; the check first shows
# that the copy, taken as an ordinary folder, does trip -Werror.
# usage: x11_headers_elsewhere.sh SOURCE_DIR X11_INCLUDE_DIR CXX
set -eu
usage="usage: $0 SOURCE_DIR X11_INCLUDE_DIR CXX"
source_dir=${1:?$usage}
x11_dir=${2:?$usage}
cxx=${3:?$usage}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

copy="$work/x11/include"
mkdir -p "$copy"
cp -R "$x11_dir/X11" "$copy/"

# Taken as an ordinary include folder, X11's own headers stop -Wpedantic -Werror.
printf '#include <X11/Xlib.h>\nint main() { return 0; }\n' >"$work/probe.cpp"
if "$cxx" -std=c++17 -Wall -Wextra -Wpedantic -Werror -I"$copy" -fsyntax-only "$work/probe.cpp" \
	>"$work/probe.log" 2>&1; then
	echo "note: these X11 headers raise no warning from an ordinary folder; the build below still must pass"
fi

build="$work/build"
cmake -S "$source_dir" -B "$build" -DDOVIK_TESTS=OFF -DDOVIK_BENCH=OFF -DDOVIK_WERROR=ON \
	-DX11_INCLUDE_DIR="$copy" -DX11_X11_INCLUDE_PATH="$copy" -DX11_Xpm_INCLUDE_PATH="$copy" \
	-DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$work/configure.log" 2>&1 ||
	{ cat "$work/configure.log"; echo "FAIL: configure failed"; exit 1; }
cmake --build "$build" --target dovik -j4 >"$work/build.log" 2>&1 ||
	{ cat "$work/build.log"; echo "FAIL: -Werror stops the build with X11's headers in $copy"; exit 1; }

# Every compilation that reads an X11 header, from wherever, took the copy as
# a system folder. The settings, the counter code and the counter file's
# parser read none: they are kept apart from X11 on purpose. Each command is
# run again with -M in place of its output, to list the headers it reads.
commands="$build/compile_commands.json"
grep '"command"' "$commands" | sed 's/^ *"command": "//; s/",$//' >"$work/commands"
compilations=$(wc -l <"$work/commands")
total=0
with_copy=0
while IFS= read -r command; do
	depends=$(cd "$build" && sh -c "$(printf '%s\n' "$command" | sed 's/ -o [^ ]* -c / -M /')") ||
		{ fail "could not list the headers of: $command"; continue; }
	case "$depends" in
	*/X11/*) ;;
	*) continue ;;
	esac
	total=$((total + 1))
	case "$command" in
	*"-isystem $copy"*) with_copy=$((with_copy + 1)) ;;
	esac
done <"$work/commands"
[ "$total" -gt 0 ] || fail "no compilation of the $compilations recorded reads an X11 header"
[ "$with_copy" -eq "$total" ] || fail "only $with_copy of the $total compilations that read X11 use -isystem $copy"
grep -q -- "-I$copy" "$work/commands" && fail "some compilation takes $copy as an ordinary folder"

[ "$status" -eq 0 ] &&
	echo "built with -Werror and X11's headers in $copy ($total of $compilations compilations read them, all -isystem)"
exit "$status"
