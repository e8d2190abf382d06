#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# The README's from-source steps work on a machine with only the build
# packages: GoogleTest and Google Benchmark are hidden under empty tmpfs
# mounts in a private mount namespace, the README's cmake commands configure
# and build a copy of the tree, and cmake --install stages the program.
# usage: from_source.sh SOURCE_DIR   (as root, or where unshare -rm is allowed)
set -eu
source_dir=${1:?usage: $0 SOURCE_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The commands of the "From source" section that configure and build: the
# indented lines beginning with "cmake" before the install line.
sed -n '/^### From source/,/^##/p' "$source_dir/README.md" |
	sed -n 's/^    \(cmake [^#]*\).*/\1/p' | grep -v -- '--install' | sed 's/ *$//' >"$work/steps"
[ "$(wc -l <"$work/steps")" -ge 2 ] ||
	{ echo "FAIL: no cmake configure and build lines in the README's From source section"; cat "$work/steps"; exit 1; }

# A copy of the tree without build output, as a fresh checkout has it.
mkdir "$work/tree"
(cd "$source_dir" && tar -cf - --exclude='./build*' --exclude=./out --exclude=./.git .) |
	(cd "$work/tree" && tar -xf -)

multiarch=$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)
hidden=""
for dir in /usr/include/gtest /usr/include/gmock /usr/include/benchmark \
	/usr/lib/$multiarch/cmake/GTest /usr/lib/$multiarch/cmake/benchmark \
	/usr/local/include/gtest /usr/local/lib/cmake/GTest; do
	[ -d "$dir" ] && hidden="$hidden $dir"
done

cat >"$work/run.sh" <<SCRIPT
set -eu
for dir in $hidden; do mount -t tmpfs none "\$dir" || exit 77; done
cd "$work/tree"
while read -r step; do
	echo "+ \$step"
	\$step
done <"$work/steps"
DESTDIR="$work/stage" cmake --install build
SCRIPT
if [ "$(id -u)" -eq 0 ]; then namespace="unshare -m"; else namespace="unshare -rm"; fi
$namespace true 2>/dev/null || { echo "SKIP: no private mount namespace (unshare -m needs root)"; exit 77; }
result=0
CMAKE_BUILD_PARALLEL_LEVEL=4 $namespace sh "$work/run.sh" >"$work/log" 2>&1 || result=$?
[ "$result" -ne 77 ] || { cat "$work/log"; echo "SKIP: no tmpfs mounts in the private namespace"; exit 77; }
[ "$result" -eq 0 ] ||
	{ cat "$work/log"; echo "FAIL: the README's from-source steps failed with GoogleTest hidden"; exit 1; }

status=0
fail() { echo "FAIL: $*"; status=1; }
grep -q "dovik: tests OFF" "$work/log" || fail "configure did not say that the tests are off (was GoogleTest hidden?)"
grep -q "dovik: benchmarks OFF" "$work/log" || fail "configure did not say that the benchmarks are off"
prefix=$(sed -n 's/.*-DCMAKE_INSTALL_PREFIX=\([^ ]*\).*/\1/p' "$work/steps")
root="$work/stage${prefix:-/usr/local}"
for file in bin/dovik share/man/man1/dovik.1 share/doc/dovik/README.md; do
	[ -e "$root/$file" ] || fail "cmake --install did not stage $file under ${prefix:-/usr/local}"
done
[ -x "$root/bin/dovik" ] && { "$root/bin/dovik" -V >/dev/null || fail "the staged dovik -V exited with $?"; }
[ "$status" -ne 0 ] && cat "$work/log"
[ "$status" -eq 0 ] && echo "from source with GoogleTest and Google Benchmark hidden:$(tr '\n' ';' <"$work/steps") cmake --install: done"
exit "$status"
