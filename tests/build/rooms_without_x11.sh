#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# The rooms beneath the fronts (the picture, the statistics, sampling and
# the CPU states) reach no X11 header, directly or through another header:
# each of their sources and headers is run through the preprocessor and the
# headers it reads are listed. The check first shows that it sees a header
# of the X front reach X11.
# usage: rooms_without_x11.sh SOURCE_DIR GENERATED_DIR CXX
set -eu
usage="usage: $0 SOURCE_DIR GENERATED_DIR CXX"
source_dir=${1:?$usage}
generated_dir=${2:?$usage}
cxx=${3:?$usage}
status=0

# The headers that file reads, one a line.
headers_of() {
	"$cxx" -std=c++17 -x c++ -I"$source_dir" -I"$generated_dir" -M "$1" | tr ' \\' '\n\n' | grep -v '^$' | grep -v ':$'
}

if ! headers_of "$source_dir/display/render.h" | grep -q '/X11/'; then
	echo "FAIL: the check does not see display/render.h reach X11"
	status=1
fi

checked=0
for file in "$source_dir"/picture/*.cpp "$source_dir"/picture/*.h "$source_dir"/stats/*.cpp "$source_dir"/stats/*.h \
	"$source_dir"/sampling/*.cpp "$source_dir"/sampling/*.h "$source_dir"/states/*.cpp "$source_dir"/states/*.h; do
	[ -e "$file" ] || continue
	checked=$((checked + 1))
	found=$(headers_of "$file" | grep '/X11/' || true)
	if [ -n "$found" ]; then
		echo "FAIL: ${file#"$source_dir"/} reaches X11:"
		echo "$found" | sed 's/^/    /'
		status=1
	fi
done
echo "$checked files looked at"
exit "$status"
