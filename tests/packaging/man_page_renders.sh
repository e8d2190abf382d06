#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# The manual page renders without a warning from groff or man, has the
# sections a reader looks for, a NAME line that mandb/apropos can index, and
# names the version of the project.
# usage: man_page_renders.sh PAGE VERSION   (the page as the build made it, the project's version)
set -eu
page=${1:?usage: $0 PAGE VERSION}
version=${2:?usage: $0 PAGE VERSION}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
LC_ALL=C.UTF-8
export LC_ALL
status=0
fail() { echo "FAIL: $*"; status=1; }

[ -f "$page" ] || { echo "FAIL: no $page"; exit 1; }

# -ww turns on every warning; -z formats but throws the output away.
groff -ww -man -Tutf8 -z "$page" >"$work/groff.out" 2>&1 || fail "groff exited with $?"
if [ -s "$work/groff.out" ]; then
	fail "groff warnings:"
	cat "$work/groff.out"
fi

# man-db runs its own preprocessor pipeline (preconv, tbl, ...).
MANWIDTH=80 man --warnings -l "$page" >"$work/page.txt" 2>"$work/man.err" || fail "man -l exited with $?"
if [ -s "$work/man.err" ]; then
	fail "man warnings:"
	cat "$work/man.err"
fi

for section in NAME SYNOPSIS DESCRIPTION OPTIONS COLOURS "COUNTER SOURCES" "EXIT STATUS" \
	DIAGNOSTICS EXAMPLES BUGS "SEE ALSO"; do
	grep -qx "$section" "$work/page.txt" || fail "no $section section"
done

# What mandb stores for whatis and apropos: "dovik - <summary>".
lexgrog "$page" >"$work/whatis" 2>&1 || fail "lexgrog cannot parse the NAME section: $(cat "$work/whatis")"
grep -q '"dovik - ..*"' "$work/whatis" || fail "NAME line not indexable: $(cat "$work/whatis")"

grep -q "^\.TH DOVIK 1 \"[^\"]*\" \"dovik $version\"" "$page" ||
	fail "the page header does not name dovik $version: $(grep '^\.TH' "$page")"
grep -q "version $version\$" "$work/page.txt" || fail "the page does not quote the version line of $version"

[ "$status" -eq 0 ] && echo "man page renders cleanly"
exit "$status"
