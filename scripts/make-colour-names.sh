#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Writes picture/colour_names.cpp, X's colour names and their values, from an rgb.txt (by default the system's).
#
# The table is generated once and committed rather than read at start-up, so
# that the colours come out the same on a machine with no X installed (the
# icon over D-Bus needs no X server) and start-up reads no extra file. X's
# names have not changed since 2014; run this again if they ever do.
# Usage: scripts/make-colour-names.sh [RGB_TXT] > picture/colour_names.cpp
set -eu
source=${1:-/usr/share/X11/rgb.txt}
cat <<'HEAD'
// SPDX-License-Identifier: BSD-2-Clause
// X's colour names and their values, written by scripts/make-colour-names.sh from the system's rgb.txt.
#include "picture/colour_names.h"

// Each name in lower case, in byte order, so that a binary search finds it.
// X takes a name in any case but with its spaces as they are: "light blue"
// and "lightblue" are both names, "light  blue" is none.
const ColourName COLOUR_NAMES[] = {
HEAD
awk '!/^!/ && NF >= 4 {
	name = $4
	for (i = 5; i <= NF; i++) name = name " " $i
	printf "%s\t%d, %d, %d\n", tolower(name), $1, $2, $3
}' "$source" | LC_ALL=C sort -u -t "$(printf '\t')" -k1,1 | awk -F '\t' '{ printf "\t{\"%s\", {%s}},\n", $1, $2 }'
cat <<'TAIL'
};

const unsigned COLOUR_NAME_COUNT = sizeof COLOUR_NAMES / sizeof COLOUR_NAMES[0];
TAIL
