#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Every option the program accepts is documented in the manual page, with a
# value exactly when it takes one, and the page documents no option that the
# program does not accept; the README's option table lists every one too. The options come from the program itself: its
# option table (control/options.cpp), the help requests it recognises and its
# usage text (control/command_line.cpp).
# usage: documented_options.sh SOURCE_DIR
set -eu
source_dir=${1:?usage: $0 SOURCE_DIR}
source="$source_dir/control/command_line.cpp"
table_source="$source_dir/control/options.cpp"
page="$source_dir/docs/dovik.1.in"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
LC_ALL=C
export LC_ALL
status=0
fail() { echo "FAIL: $*"; status=1; }

# Table entries look like {"-cpu", OPT_CPU, true}: name and whether a value follows.
sed -n 's/^[[:space:]]*{"\(-[^"]*\)",[[:space:]]*OPT_[A-Z_]*,[[:space:]]*\(true\|false\)}.*/\1 \2/p' \
	"$table_source" >"$work/table"
# Help requests: strcmp(argument, "-h") == 0 || ...
grep -o 'strcmp(argument, "-[^"]*")' "$source" | sed 's/.*"\(-[^"]*\)")/\1 false/' >"$work/help"
# Usage lines: puts("-samples <num>  the number ..."): the option column ends
# at the first tab or run of two spaces; its words that begin with "-" are options.
sed -n 's/^[[:space:]]*puts("\(-[^"]*\)");.*/\1/p' "$source" |
	sed 's/\\t/  /g; s/  .*//' | tr ' ' '\n' | grep '^-' | sort -u >"$work/usage"

[ "$(wc -l <"$work/table")" -ge 10 ] || { echo "FAIL: could not read the option table of $table_source"; exit 1; }
[ -s "$work/help" ] || { echo "FAIL: could not read the help requests of $source"; exit 1; }
[ -s "$work/usage" ] || { echo "FAIL: could not read the usage text of $source"; exit 1; }

# The rendered page, plain ASCII, no hyphenation marks or overstrikes.
groff -man -Tascii -P-cbou "$page" 2>/dev/null >"$work/page.txt"
# Tag lines of the OPTIONS section start at the 7-column indent with "-";
# the tag ends at a run of two spaces (a short tag shares its line with the text).
sed -n '/^OPTIONS$/,/^[A-Z]/p' "$work/page.txt" | sed -n 's/^       \(-.*\)/\1/p' |
	sed 's/  .*//; s/, / /g' >"$work/tags"
sed -n '/^SYNOPSIS$/,/^[A-Z]/p' "$work/page.txt" | tr '[]|' '   ' | tr -s ' ' '\n' >"$work/synopsis"

# Each tag line is "OPTION [OPTION...] [VALUE]"; list "option has-value" for each.
awk '{
	value = ($NF !~ /^-/) ? "true" : "false"
	for (i = 1; i <= NF; i++) if ($i ~ /^-/) print $i, value
}' "$work/tags" | sort -u >"$work/documented"

cat "$work/table" "$work/help" | while read -r option takes_value; do
	if ! grep -q -- "^$option " "$work/documented"; then
		echo "FAIL: $option has no entry in the OPTIONS section"
	elif ! grep -qx -- "$option $takes_value" "$work/documented"; then
		if [ "$takes_value" = true ]; then
			echo "FAIL: $option takes a value, but its entry shows none"
		else
			echo "FAIL: $option takes no value, but its entry shows one"
		fi
	fi
	grep -qx -- "$option" "$work/synopsis" || echo "FAIL: $option is missing from the SYNOPSIS"
done >"$work/missing"
while read -r option; do
	grep -q -- "^$option " "$work/documented" ||
		echo "FAIL: $option of the usage text has no entry in the OPTIONS section"
done <"$work/usage" >>"$work/missing"
if [ -s "$work/missing" ]; then
	cat "$work/missing"
	status=1
fi

# And the other way round: nothing documented that the program refuses.
cut -d' ' -f1 "$work/table" "$work/help" | sort -u >"$work/accepted"
cut -d' ' -f1 "$work/documented" | while read -r option; do
	grep -qx -- "$option" "$work/accepted" || echo "FAIL: the page documents $option, which the program does not accept"
done >"$work/phantom"
if [ -s "$work/phantom" ]; then
	cat "$work/phantom"
	status=1
fi

# The README's table: rows that begin with | `-option` ...
sed -n 's/^| \(`-[^|]*\)|.*/\1/p' "$source_dir/README.md" | tr -d '`' | tr ' ' '\n' | grep '^-' |
	sort -u >"$work/readme"
while read -r option; do
	grep -qx -- "$option" "$work/readme" || echo "FAIL: $option is missing from the README's option table"
done <"$work/accepted" >"$work/readme_missing"
if [ -s "$work/readme_missing" ]; then
	cat "$work/readme_missing"
	status=1
fi

# The popup names every state it can show, so its entry in the manual and
# its row in the README must name them all: the names come from the
# program's table of states (states/cpu_states.h).
sed -n 's/.*STATE_NAMES\[STATE_COUNT\] = {\(.*\)};.*/\1/p' "$source_dir/states/cpu_states.h" |
	tr -d '" ' | tr ',' '\n' >"$work/states"
[ "$(wc -l <"$work/states")" -ge 4 ] || { echo "FAIL: could not read the state names of states/cpu_states.h"; exit 1; }
sed -n '/^OPTIONS$/,/^[A-Z]/p' "$work/page.txt" |
	awk '/^       -/ { inside = ($1 == "-tooltip") } inside' | tr -s ' \n' ' ' >"$work/tooltip_entry"
grep '^| `-tooltip`' "$source_dir/README.md" >"$work/tooltip_row" || true
while read -r state; do
	grep -qw -- "$state" "$work/tooltip_entry" || echo "FAIL: the manual's -tooltip entry does not name $state time"
	grep -qw -- "$state" "$work/tooltip_row" || echo "FAIL: the README's -tooltip row does not name $state time"
done <"$work/states" >"$work/tooltip_missing"
if [ -s "$work/tooltip_missing" ]; then
	cat "$work/tooltip_missing"
	status=1
fi

[ "$status" -eq 0 ] && echo "all $(wc -l <"$work/accepted") options documented"
exit "$status"
